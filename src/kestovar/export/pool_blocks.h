// The bodies of the pool resources (kestovar_tcpool, kestovar_rdpool, kestovar_dirpool) that
// hold what a pool record set holds at the service, as a user writes them: attributes at their
// default left out, the records in the service's order.
#pragma once

#include <string>

#include "base/result.h"
#include "kestovar/export/hcl.h"
#include "ksvrsdk/rrset.h"

namespace kestovar::exporter {

// How the body names its zone and owner: expressions ("local.zone", "\"app\"").
struct OwnerExpressions {
  std::string zone;
  std::string name;
};

// Each fills `body` from `rrset`, or says why the pool cannot be written as that type (the
// error's text is the reason, for the list of what was not exported).
base::Status TcpoolBody(const ksvrsdk::RRSet& rrset, const OwnerExpressions& owner, Body& body);
base::Status RdpoolBody(const ksvrsdk::RRSet& rrset, const OwnerExpressions& owner, Body& body);
base::Status DirpoolBody(const ksvrsdk::RRSet& rrset, const OwnerExpressions& owner, Body& body);

}  // namespace kestovar::exporter
