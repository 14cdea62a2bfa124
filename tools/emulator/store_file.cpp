/*
 * Writes the emulator's contents as one JSON document and reads them back. storeJson on one side
 * and LoadStoreFile with loadDirectory on the other must agree on member names, so a new member
 * needs both. Only "rrsets" is required; the other lists may be missing. Loading adds entries as
 * it goes, so those before a refused one are already in the state when false is returned. Nothing
 * here locks: the router calls KeepStore with state.mu held.
 */
#include "store_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace emulator {
namespace {

Json storeJson(const State& state) {
  const Store& store = state.store;
  Json rrsets = Json::array();
  for (const StoredRRSet* r : store.All()) {
    rrsets.push_back(Json{{"zone", r->zone},
                          {"ownerName", r->owner_name},
                          {"rrtype", r->rrtype},
                          {"ttl", r->ttl},
                          {"rdata", r->rdata},
                          {"profile", r->profile}});
  }
  Json probes = Json::array();
  for (const auto& [zone, owner_name, probe] : store.AllProbes()) {
    // The id has no member of its own: it is part of the probe, and loading takes it from there.
    probes.push_back(Json{{"zone", zone}, {"ownerName", owner_name}, {"probe", probe->probe}});
  }
  return Json{{"rrsets", std::move(rrsets)},
              {"probes", std::move(probes)},
              {"accounts", state.directory.Accounts()},
              {"dirgroups", state.directory.AllGroups()},
              {"pool_items", state.pool_items.All()}};
}

// find gives end() on a value that is not an object, so a "group" that is a number, say, is
// refused too.
bool isText(const Json& rrset, const char* key) {
  auto it = rrset.find(key);
  return it != rrset.end() && it->is_string();
}

// The accounts, directional groups and pool items of a store file; false with `error` set when
// one of them is not in the admin store's form.
bool loadDirectory(const Json& doc, const std::string& path, State& state, std::string& error) {
  // A document without the list yields an empty array, and the loop does nothing.
  for (const Json& a : doc.value("accounts", Json::array())) {
    if (!a.is_object() || !isText(a, "accountName")) {
      error = path + ": an account needs the string accountName";
      return false;
    }
    state.directory.PutAccount(a);
  }
  for (const Json& g : doc.value("dirgroups", Json::array())) {
    // The order matters: contains must come before g["group"], because reading a missing key of a
    // const Json is undefined.
    if (!g.is_object() || !isText(g, "account") || !isText(g, "kind") || !g.contains("group") ||
        !isText(g["group"], "name")) {
      error = path + ": a directional group needs the strings account and kind and a named group";
      return false;
    }
    state.directory.PutGroup(g["account"], g["kind"], g["group"]["name"], g["group"]);
  }
  for (const Json& p : doc.value("pool_items", Json::array())) {
    // The string checks come first, as turning another JSON type into a std::string throws.
    if (!p.is_object() || !isText(p, "zone") || !isText(p, "ownerName") || !isText(p, "rrtype") ||
        !isText(p, "collection") || !IsPoolItemCollection(p["collection"]) || !p.contains("item")) {
      error = path +
              ": a pool item needs the strings zone, ownerName, rrtype and collection "
              "and an item";
      return false;
    }
    state.pool_items.Items({p["zone"], p["ownerName"], p["rrtype"]}, p["collection"])
        .push_back(p["item"]);
  }
  return true;
}

}  // namespace

bool LoadStoreFile(const std::string& path, State& state, std::string& error) {
  Store& store = state.store;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A missing file is a normal first start; one that exists but cannot be opened is an error.
    if (!std::filesystem::exists(path)) return true;
    error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto doc = ParseJson(text.str());
  if (!doc || !doc->is_object() || !doc->contains("rrsets") || !(*doc)["rrsets"].is_array()) {
    error = path + " is not a store file: expected {\"rrsets\": [...]}";
    return false;
  }
  for (const Json& r : (*doc)["rrsets"]) {
    if (!r.is_object() || !isText(r, "zone") || !isText(r, "ownerName") || !isText(r, "rrtype")) {
      error = path + ": a record set needs the strings zone, ownerName and rrtype";
      return false;
    }
    // Only the three key strings are required: ttl falls back to 0, rdata to an empty list and
    // profile to none.
    store.Put(StoredRRSet{r["zone"], r["ownerName"], r["rrtype"], r.value("ttl", Json(0)),
                          r.value("rdata", Json::array()), r.value("profile", Json(nullptr))});
  }
  for (const Json& p : doc->value("probes", Json::array())) {
    if (!p.is_object() || !isText(p, "zone") || !isText(p, "ownerName") || !p.contains("probe") ||
        !isText(p["probe"], "id")) {
      error = path + ": a probe needs the strings zone and ownerName and a probe with an id";
      return false;
    }
    // Probes are appended in file order, which keeps their order of creation. Loading twice would
    // double them, whereas Put replaces.
    store.AddProbe(p["zone"], p["ownerName"], StoredProbe{p["probe"]["id"], p["probe"]});
  }
  return loadDirectory(*doc, path, state, error);
}

void KeepStore(const State& state) {
  if (state.store_file.empty()) return;
  // Beside the real file, so that the rename stays within one file system.
  const std::string temporary = state.store_file + ".tmp";
  {
    // The block closes the stream, and so flushes it, before the file is renamed.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << storeJson(state).dump(2) << "\n";
    if (!out) {
      std::fprintf(stderr, "[emulator] cannot write %s\n", temporary.c_str());
      return;
    }
  }
  std::error_code ec;
  // Replaces the old file in one step, so a reader finds either the old document or the new one.
  // The error_code form does not throw; an exception here would reach the router and turn an
  // already completed change into a 500.
  std::filesystem::rename(temporary, state.store_file, ec);
  if (ec) {
    std::fprintf(stderr, "[emulator] cannot replace %s: %s\n", state.store_file.c_str(),
                 ec.message().c_str());
  }
}

}  // namespace emulator
