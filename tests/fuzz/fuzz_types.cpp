/*
 * Turns one input byte into one of eight schema types, from a nested object down to plain scalars.
 * The list is built on the first call and lives until the process ends, so the returned reference
 * stays valid.
 */
#include "fuzz_types.h"

#include <vector>

namespace fuzz {

using schema::Type;

const Type& TypeFor(uint8_t selector) {
  static const std::vector<Type> types = [] {
    Type host = Type::Object({{"host", Type::String()}, {"weight", Type::Number()}});
    Type resource = Type::Object({{"id", Type::String()},
                                  {"ttl", Type::Number()},
                                  {"enabled", Type::Bool()},
                                  {"tags", Type::Set(Type::String())},
                                  {"labels", Type::Map(Type::String())},
                                  {"records", Type::List(host)},
                                  {"pools", Type::Set(host)},
                                  {"meta", Type::Dynamic()}});
    return std::vector<Type>{resource,
                             Type::Dynamic(),
                             Type::List(Type::Dynamic()),
                             Type::Set(Type::Number()),
                             Type::Map(Type::List(Type::String())),
                             Type::String(),
                             Type::Number(),
                             Type::Bool()};
  }();
  // The modulo makes any byte a valid choice: 0 and 8 both give the object, 13 gives String.
  // Reordering or adding types changes what existing inputs decode against.
  return types[selector % types.size()];
}

}  // namespace fuzz
