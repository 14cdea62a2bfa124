/*
 * Checks when record-set reads are answered from a shared listing of the zone and when they go to
 * the service one by one. Each test starts a client over a fake transport, reads or changes
 * records through it, and compares the requests the transport saw, in order, with an exact list.
 * The TTL shows where an answer came from: zoneService gives 60 to records in the zone listing and
 * 99 to a record set read on its own.
 */
#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>

#include "fake_service.h"

namespace ksvrsdk {
namespace {

using testing::Answer;

// A zone "z." of three record sets, listed two per page, and single record-set reads.
base::Result<ResponsePtr> zoneService(const HTTPRequest& r) {
  // Filled in by text replacement, so its JSON braces stay single. The fmt strings below double
  // theirs, because fmt reads a single brace as a placeholder.
  const std::string rrset = R"({"ownerName":"%s","rrtype":"A","ttl":%d,"rdata":["10.0.0.1"]})";
  auto one = [&](const char* name, int ttl) {
    std::string text = rrset;
    text.replace(text.find("%s"), 2, name);
    text.replace(text.find("%d"), 2, std::to_string(ttl));
    return text;
  };
  // The page counts tell the client that more follows: 2 of 3 returned from offset 0 leaves one,
  // which it asks for at offset 2.
  if (r.url.ends_with("/zones/z./rrsets/ANY?offset=0")) {
    return Answer(200, fmt::format(R"({{"rrsets":[{},{}],"resultInfo":{{"totalCount":3,)"
                                   R"("offset":0,"returnedCount":2}}}})",
                                   one("a.z.", 60), one("b.z.", 60)));
  }
  if (r.url.ends_with("/zones/z./rrsets/ANY?offset=2")) {
    return Answer(200, fmt::format(R"({{"rrsets":[{}],"resultInfo":{{"totalCount":3,)"
                                   R"("offset":2,"returnedCount":1}}}})",
                                   one("z.", 60)));
  }
  // Must come after the two listing pages, which are GETs as well. It answers any name and type
  // with one record set, so even a key missing from the zone gets TTL 99.
  if (r.method == "GET") {
    return Answer(200, fmt::format(R"({{"rrsets":[{}],"resultInfo":{{"totalCount":1,)"
                                   R"("offset":0,"returnedCount":1}}}})",
                                   one("direct.z.", 99)));
  }
  // Changes are accepted but not applied: after a DELETE the listing still returns all three
  // record sets.
  return Answer(201, "{}");
}

class ZoneSnapshotsTest : public testing::FakeServiceTest {
 protected:
  // Start comes first because it provides transport_. The client made here replaces the one Start
  // leaves in client_, and sharing the transport keeps its requests visible to ServiceURLs().
  void StartSnapshots() {
    Start(zoneService);
    ClientOptions options;
    options.transport = transport_;
    options.zone_snapshots = true;
    auto client = NewClient("alice", "pw", "https://api.test/", options);
    ASSERT_TRUE(client.ok());
    client_ = std::move(client).value();
  }
  // Each entry is the method and whatever follows "/v1/" (4 characters), such as "GET
  // zones/z./rrsets/A/a?offset=0". Names keep the spelling the caller used.
  std::vector<std::string> ServiceURLs() const {
    std::vector<std::string> out;
    for (const auto& r : transport_->ServiceRequests()) {
      out.push_back(r.method + " " + r.url.substr(r.url.find("/v1/") + 4));
    }
    return out;
  }
};

// After the first page, any further read outnumbers the one page left: the readers of the rest
// share one listing of it.
TEST_F(ZoneSnapshotsTest, ConcurrentReadsShareOneListingOfTheZone) {
  StartSnapshots();
  // "a" is relative to the zone and matches a.z. on the first page, so the second page is still
  // unread when the threads start.
  EXPECT_EQ(client_->RRSets.SelectForRead({"z.", "A", "a"}).items.at(0).TTL, 60);
  std::vector<std::thread> readers;
  std::atomic<int> served{0};
  // Six spellings of three record sets: "b.z." and "b", then "a", then "@", "z" and "z." for the
  // zone's own name.
  for (const char* name : {"b.z.", "@", "z", "a", "b", "z."}) {
    // The name is copied because the loop variable moves on while the thread runs. The counter is
    // shared by reference, hence atomic.
    readers.emplace_back([&, name] {
      const Listing<RRSet> found = client_->RRSets.SelectForRead({"z.", "A", name});
      if (found.status.ok() && found.items.size() == 1 && found.items[0].TTL == 60) ++served;
    });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(served, 6);
  EXPECT_EQ(ServiceURLs(), (std::vector<std::string>{"GET zones/z./rrsets/ANY?offset=0",
                                                     "GET zones/z./rrsets/ANY?offset=2"}));
}

// A key this process changed is read from the service from then on; the others stay served.
TEST_F(ZoneSnapshotsTest, MissesAndReadsAfterAChangeGoToTheService) {
  StartSnapshots();
  EXPECT_EQ(client_->RRSets.SelectForRead({"z.", "A", "a"}).items.at(0).TTL, 60);
  // A miss reads the remaining page first, and only then asks for the key itself. Absence from the
  // listing is not taken as proof that the record does not exist.
  EXPECT_EQ(client_->RRSets.SelectForRead({"z.", "A", "gone"}).items.at(0).TTL, 99);
  EXPECT_EQ(client_->RRSets.SelectForRead({"z.", "AAAA", "a"}).items.at(0).TTL, 99);
  // The change names the key "b.z." and the later read names it "b". Both must count as the same
  // key, or the read would return the old 60.
  EXPECT_TRUE(client_->RRSets.Update({"z.", "A", "b.z."}, RRSet{}).ok());
  EXPECT_EQ(client_->RRSets.SelectForRead({"z.", "A", "a"}).items.at(0).TTL, 60);
  EXPECT_EQ(client_->RRSets.SelectForRead({"z.", "A", "b"}).items.at(0).TTL, 99);
  EXPECT_EQ(ServiceURLs(), (std::vector<std::string>{
                               "GET zones/z./rrsets/ANY?offset=0",
                               "GET zones/z./rrsets/ANY?offset=2",
                               "GET zones/z./rrsets/A/gone?offset=0",
                               "GET zones/z./rrsets/AAAA/a?offset=0",
                               "PUT zones/z./rrsets/A/b.z.",
                               "GET zones/z./rrsets/A/b?offset=0",
                           }));
}

// A listing of the whole zone (the records data source) is served from the same snapshot as the
// single reads, in listing order, until this process changes the zone.
TEST_F(ZoneSnapshotsTest, ZoneListingsShareTheSnapshot) {
  StartSnapshots();
  EXPECT_EQ(client_->RRSets.SelectForRead({"z.", "A", "a"}).items.at(0).TTL, 60);
  // Only the page at offset 2 is fetched here; the first page is reused from the single read
  // above.
  const Listing<RRSet> all = client_->RRSets.SelectZoneForRead("z.");
  ASSERT_TRUE(all.status.ok());
  std::vector<std::string> names;
  for (const auto& rrset : all.items) names.push_back(rrset.OwnerName);
  EXPECT_EQ(names, (std::vector<std::string>{"a.z.", "b.z.", "z."}));
  EXPECT_EQ(ServiceURLs().size(), 2u) << "the two pages only";

  // One changed key is enough to make the next whole-zone listing read both pages again, whereas
  // single reads of other keys stay served.
  EXPECT_TRUE(client_->RRSets.Delete({"z.", "A", "b"}).ok());
  EXPECT_EQ(client_->RRSets.SelectZoneForRead("z.").items.size(), 3u);
  EXPECT_EQ(ServiceURLs(), (std::vector<std::string>{
                               "GET zones/z./rrsets/ANY?offset=0",
                               "GET zones/z./rrsets/ANY?offset=2",
                               "DELETE zones/z./rrsets/A/b",
                               "GET zones/z./rrsets/ANY?offset=0",
                               "GET zones/z./rrsets/ANY?offset=2",
                           }));
}

TEST_F(ZoneSnapshotsTest, AFailedListingIsNotRetriedAndReadsGoOneByOne) {
  StartSnapshots();
  // Assigned to transport_ so that ServiceURLs() reports the requests of this transport. Only the
  // listing fails; single reads still reach zoneService.
  transport_ = std::make_shared<testing::FakeTransport>([](const HTTPRequest& r) {
    if (testing::IsTokenRequest(r)) return Answer(200, R"({"access_token":"tok"})");
    if (r.url.find("/rrsets/ANY") != std::string::npos) return Answer(500, "");
    return zoneService(r);
  });
  ClientOptions options;
  options.transport = transport_;
  options.zone_snapshots = true;
  // Records a pause instead of sleeping, so an empty pauses_ shows that the 500 led to no wait
  // before a retry.
  options.sleeper = [this](std::chrono::milliseconds d) { pauses_.push_back(d); };
  client_ = std::move(NewClient("alice", "pw", "https://api.test/", options)).value();
  EXPECT_EQ(client_->RRSets.SelectForRead({"z.", "A", "a"}).items.at(0).TTL, 99);
  // The failure is remembered: this second read goes straight to its own record set without trying
  // the listing again.
  EXPECT_EQ(client_->RRSets.SelectForRead({"z.", "A", "b"}).items.at(0).TTL, 99);
  EXPECT_TRUE(pauses_.empty());
  EXPECT_EQ(ServiceURLs(), (std::vector<std::string>{"GET zones/z./rrsets/ANY?offset=0",
                                                     "GET zones/z./rrsets/A/a?offset=0",
                                                     "GET zones/z./rrsets/A/b?offset=0"}));
}

// Uses the client from Start as it is. The same read made twice costs two requests, so nothing is
// kept between reads.
TEST_F(ZoneSnapshotsTest, WithoutSnapshotsEveryReadAsksTheService) {
  Start(zoneService);
  client_->RRSets.SelectForRead({"z.", "A", "a"});
  client_->RRSets.SelectForRead({"z.", "A", "a"});
  EXPECT_EQ(ServiceURLs(), (std::vector<std::string>{"GET zones/z./rrsets/A/a?offset=0",
                                                     "GET zones/z./rrsets/A/a?offset=0"}));
}

}  // namespace
}  // namespace ksvrsdk
