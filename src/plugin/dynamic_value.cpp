/*
 * Picks the decoder by which field of the message is filled, and masks a value before serializing
 * it; when encoding fails, `out` is left untouched.
 */
#include "plugin/dynamic_value.h"

#include "plugin/masked_value.h"
#include "plugin/wire/json_state.h"
#include "plugin/wire/msgpack_codec.h"

namespace plugin {

base::Result<schema::Value> DecodeDynamicValue(const tfplugin5::DynamicValue& in,
                                               const schema::Type& type) {
  if (!in.msgpack().empty()) return wire::DecodeMsgpack(in.msgpack(), type);
  if (!in.json().empty()) return wire::DecodeJSONState(in.json(), type);
  return schema::Value::Null(type);
}

base::Status EncodeDynamicValue(const schema::Value& value, const schema::Type& type,
                                tfplugin5::DynamicValue* out) {
  // Masking comes first because msgpack stores each string's length, so text can't be replaced in
  // finished bytes.
  auto bytes = wire::EncodeMsgpack(MaskedValue(value), type);
  if (!bytes) return bytes.error();
  out->set_msgpack(std::move(*bytes));
  return base::Ok();
}

}  // namespace plugin
