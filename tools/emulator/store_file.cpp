#include "store_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace emulator {
namespace {

Json storeJson(const Store& store) {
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
    probes.push_back(Json{{"zone", zone}, {"ownerName", owner_name}, {"probe", probe->probe}});
  }
  return Json{{"rrsets", std::move(rrsets)}, {"probes", std::move(probes)}};
}

bool isText(const Json& rrset, const char* key) {
  auto it = rrset.find(key);
  return it != rrset.end() && it->is_string();
}

}  // namespace

bool LoadStoreFile(const std::string& path, Store& store, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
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
    store.Put(StoredRRSet{r["zone"], r["ownerName"], r["rrtype"], r.value("ttl", Json(0)),
                          r.value("rdata", Json::array()), r.value("profile", Json(nullptr))});
  }
  for (const Json& p : doc->value("probes", Json::array())) {
    if (!p.is_object() || !isText(p, "zone") || !isText(p, "ownerName") || !p.contains("probe") ||
        !isText(p["probe"], "id")) {
      error = path + ": a probe needs the strings zone and ownerName and a probe with an id";
      return false;
    }
    store.AddProbe(p["zone"], p["ownerName"], StoredProbe{p["probe"]["id"], p["probe"]});
  }
  return true;
}

void KeepStore(const State& state) {
  if (state.store_file.empty()) return;
  const std::string temporary = state.store_file + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << storeJson(state.store).dump(2) << "\n";
    if (!out) {
      std::fprintf(stderr, "[emulator] cannot write %s\n", temporary.c_str());
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, state.store_file, ec);
  if (ec) {
    std::fprintf(stderr, "[emulator] cannot replace %s: %s\n", state.store_file.c_str(),
                 ec.message().c_str());
  }
}

}  // namespace emulator
