// The library's functions are called from C: an exception thrown inside one
// (std::bad_alloc from a std::string, say) must never unwind into a caller that
// cannot catch it.
#ifndef VELMARUTILS_C_BOUNDARY_H_
#define VELMARUTILS_C_BOUNDARY_H_

// Returns what `body` returns, or `on_failure` when it throws anything.
template <typename Body, typename Result>
Result without_exceptions(Body body, Result on_failure) noexcept {
  try {
    return body();
  } catch (...) {
    return on_failure;
  }
}

#endif  // VELMARUTILS_C_BOUNDARY_H_
