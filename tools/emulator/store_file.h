// The record sets and their probes kept in a JSON file (--store), so that a trial survives a
// restart: {"rrsets":[{"zone","ownerName","rrtype","ttl","rdata","profile"}...],
// "probes":[{"zone","ownerName","probe"}...]}, the admin store's form.
#pragma once

#include <string>

#include "state.h"

namespace emulator {

// Fills the store from `path`; a file that does not exist yet leaves it empty. False, with
// `error` set, when the file cannot be read or is not such a document.
bool LoadStoreFile(const std::string& path, Store& store, std::string& error);

// Writes the store to state.store_file (whole, through a temporary file and a rename) when the
// emulator keeps one; a failure is logged and the emulator goes on in memory.
void KeepStore(const State& state);

}  // namespace emulator
