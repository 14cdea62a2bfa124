// The provider's functions, called as provider::kestovar::NAME(...) in a configuration.
#pragma once

#include "schema/host/function.h"

namespace kestovar {

schema::FunctionMap ProviderFunctions();

}  // namespace kestovar
