// Documents made at random for the writer to be held to jansson on: values
// of every kind, strings with every class of character that either escape
// touches, keys drawn from a few names so that masks meet them.
#ifndef SERVERREPORT_REFERENCE_GENERATED_DOCUMENTS_H_
#define SERVERREPORT_REFERENCE_GENERATED_DOCUMENTS_H_

#include <jansson.h>

#include <cstdint>
#include <random>
#include <string>

struct document_shape {
  // Containers below the root.
  unsigned depth = 4;
  unsigned widest = 6;
  // One in how many strings and keys holds a byte that is not UTF-8; 0 for
  // none.
  unsigned invalid_one_in = 0;
  // Keys from a, b, c and d alone, where masks name them.
  bool few_names = false;
};

class document_generator {
 public:
  explicit document_generator(uint64_t seed) : random_(seed) {}

  // An object or an array; the caller owns it.
  json_t* document(const document_shape& shape);

  // A value of any kind other than a container.
  json_t* scalar(const document_shape& shape);
  std::string text(const document_shape& shape, bool for_key);
  double real();

  std::mt19937_64& random() { return random_; }

 private:
  json_t* value(const document_shape& shape, unsigned depth);
  json_t* container(const document_shape& shape, unsigned depth, bool object);

  std::mt19937_64 random_;
};

#endif  // SERVERREPORT_REFERENCE_GENERATED_DOCUMENTS_H_
