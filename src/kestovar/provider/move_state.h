// `moved` blocks between the four record-set types: a kestovar_record becomes a pool of any
// kind, a pool becomes a record or a pool of another kind, the record set staying where it is.
// The moved state keeps what the types share (zone, owner name, record type, TTL, the records'
// values); the next apply rewrites the record set once, in place, as its new type.
#pragma once

#include "schema/framework/move_state.h"

namespace kestovar {

schema::MoveMap RecordSetMoves();

}  // namespace kestovar
