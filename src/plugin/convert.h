// Our schema, diagnostics and attribute paths in the host's protobuf messages.
#pragma once

#include <google/protobuf/repeated_field.h>

#include "schema/host/diagnostics.h"
#include "schema/host/path.h"
#include "schema/host/protocol.h"
#include "tfplugin5.pb.h"

namespace plugin {

// Every block is emitted, empty where the schema has none, because the host dereferences them;
// attribute types are the host's JSON type expressions.
void ToProto(const schema::ProtocolSchema& in, tfplugin5::Schema* out);
void ToProto(const schema::Block& in, tfplugin5::Schema::Block* out);

void ToProto(const schema::Path& in, tfplugin5::AttributePath* out);

// Parameters take neither null nor unknown values: the host checks the first and answers
// unknown for the second without calling.
void ToProto(const schema::FunctionSignature& in, tfplugin5::Function* out);

// Texts are masked (base::MaskSecrets) and made valid UTF-8 (wire::ValidUTF8) on the way.
void AppendDiagnostics(const schema::Diagnostics& in,
                       google::protobuf::RepeatedPtrField<tfplugin5::Diagnostic>* out);

}  // namespace plugin
