// Go-style renderings (%#v) of the directional pool's records and attribute values for its error
// texts, and the JSON text of a record-set resource for its create-failure message.
#pragma once

#include <string>

#include "kestovar/records/common.h"
#include "ksvrsdk/profile.h"
#include "schema/framework/datum.h"

namespace kestovar {

// ksvrsdk.GeoInfo{Name:"eu", IsAccountLevel:false, Codes:[]string{"DE"}}
std::string GoSyntaxGeoInfo(const ksvrsdk::GeoInfo& info);
// ksvrsdk.IPInfo{Name:"office", IsAccountLevel:false, Ips:[]ksvrsdk.IPAddrDTO{...}}
std::string GoSyntaxIPInfo(const ksvrsdk::IPInfo& info);
// An attribute value: map[string]interface {}{"name":"eu"}, []interface {}{...}, a set as
// *schema.Set{...} in set order, texts quoted.
std::string GoSyntaxDatum(const schema::Datum& value);
// {"OwnerName":..,"RRType":..,"RData":[..],"TTL":..,"Profile":{..},"Zone":..}, in that order.
std::string JSONText(const rRSetResource& r);

}  // namespace kestovar
