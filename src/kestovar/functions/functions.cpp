/*
 * Defines the provider's functions for Terraform configurations: each builder pairs a signature
 * (parameters, return type, texts) with a lambda that does the call. The lambdas unpack the
 * argument values, hand them to the plain C++ helpers in the functions namespace and wrap the
 * result or error as a response. Arguments are found by position, so the order of the parameters,
 * the indices into the argument vector and the index given to ArgumentError must agree. The
 * lambdas capture nothing, so calls share no state through them. ProviderFunctions collects the
 * builders under their public names.
 */
#include "kestovar/functions/functions.h"

#include <fmt/format.h>

#include "kestovar/functions/dns_name.h"
#include "kestovar/functions/idna.h"
#include "kestovar/functions/ip_address.h"
#include "kestovar/functions/quoted_argument.h"
#include "kestovar/functions/spf_lookups.h"
#include "kestovar/functions/txt_strings.h"

namespace kestovar {

namespace {

using schema::CallFunctionResponse;
using schema::FunctionParameter;
using schema::Type;
using schema::Value;

// relative_name does not use this parameter but declares its own, because its name must be fully
// qualified while this one may be relative or "@".
const FunctionParameter kNameParameter{
    "name", Type::String(),
    "An owner name: relative to the zone, fully qualified with a final dot, or \"@\" for the "
    "zone itself."};
const FunctionParameter kZoneParameter{
    "zone", Type::String(), "The zone, with or without its final dot, e.g. example.com."};
const FunctionParameter kAddressParameter{"address", Type::String(), "An IPv4 or IPv6 address."};

// The declared return type of cidr_range; the object its lambda builds must have exactly these
// attributes, both strings.
Type rangeType() { return Type::Object({{"start", Type::String()}, {"end", Type::String()}}); }

// A string answer, or an error about the one argument (the host names its parameter).
CallFunctionResponse stringAnswer(const base::Result<std::string>& r) {
  // Index 0 is fixed, so this suits functions whose helper can only fail on the first argument.
  // That includes idna, which deals with its second argument before coming here.
  if (!r.ok()) return schema::ArgumentError(0, r.error().message());
  return {Value::String(*r), {}};
}

// Fqdn and RelativeName start their errors with the argument at fault ("name has ...", "zone
// is ..."); the host names the parameter, so the answer quotes the value there instead.
CallFunctionResponse nameAnswer(const base::Result<std::string>& r, const std::vector<Value>& a) {
  if (r.ok()) return {Value::String(*r), {}};
  const std::string& text = r.error().message();
  // The loop index is also the argument position, so it holds only for functions that take the
  // name first and the zone second. A message "zone is ..." becomes an error on argument 1, made
  // of the quoted zone value and "is ...".
  for (int64_t i = 0; i < 2; ++i) {
    const std::string prefix = i == 0 ? "name " : "zone ";
    if (text.rfind(prefix, 0) == 0) {
      return schema::ArgumentError(
          i, fmt::format("{} {}", functions::QuoteArgument(a[static_cast<size_t>(i)].AsString()),
                         text.substr(prefix.size())));
    }
  }
  // A message with neither prefix is passed on whole and attached to the first argument, so no
  // error text is lost.
  return schema::ArgumentError(0, text);
}

schema::Function fqdn() {
  return {{{kNameParameter, kZoneParameter},
           Type::String(),
           "The fully qualified name of an owner name in a zone",
           "Gives the fully qualified name, with its final dot, that an owner name has in a zone, "
           "by the zone-file rule: a name ending in a dot is already fully qualified (and must "
           "lie in the zone), \"@\" and the empty name are the zone itself, any other name is "
           "relative to the zone. fqdn(\"www\", \"example.com\") is \"www.example.com.\"."},
          [](const std::vector<Value>& a) {
            // The argument vector goes along as well, because nameAnswer quotes the offending
            // value from it.
            return nameAnswer(functions::Fqdn(a[0].AsString(), a[1].AsString()), a);
          }};
}

schema::Function relativeName() {
  return {{{{"name", Type::String(), "A fully qualified name, with or without its final dot."},
            kZoneParameter},
           Type::String(),
           "An owner name relative to its zone",
           "Gives the part of a fully qualified name before its zone, \"@\" for the zone itself. "
           "The final dot of the name is optional; a name outside the zone is an error. "
           "relative_name(\"www.example.com.\", \"example.com.\") is \"www\"."},
          [](const std::vector<Value>& a) {
            // Keeps the order name, zone that nameAnswer relies on to point at the argument at
            // fault.
            return nameAnswer(functions::RelativeName(a[0].AsString(), a[1].AsString()), a);
          }};
}

// Has no error answer: whatever text comes in, the pieces TxtSplit returns are wrapped as a list.
schema::Function txtSplit() {
  return {{{{"text", Type::String(), "The whole text of a TXT record."}},
           Type::List(Type::String()),
           "A long TXT value cut into strings of at most 255 bytes",
           "Cuts a text into the character strings of a TXT record: each at most 255 bytes, "
           "never inside a UTF-8 character, in order. The empty text gives one empty string."},
          [](const std::vector<Value>& a) {
            std::vector<Value> parts;
            for (auto& s : functions::TxtSplit(a[0].AsString())) {
              parts.push_back(Value::String(std::move(s)));
            }
            // The element type given here has to be the one in the declared return type, List of
            // String.
            return CallFunctionResponse{Value::List(Type::String(), std::move(parts)), {}};
          }};
}

schema::Function txtJoin() {
  return {{{{"strings", Type::List(Type::String()),
             "The character strings of a TXT record, in order."}},
           Type::String(),
           "The character strings of a TXT record joined into one text",
           "Joins the character strings of a TXT record into the one text they carry, with "
           "nothing between them: the reverse of txt_split."},
          [](const std::vector<Value>& a) {
            std::vector<std::string> parts;
            for (const auto& e : a[0].Elements()) {
              // A list that is not null itself can still hold null elements, so each is tested
              // before AsString reads it.
              if (e.IsNull()) {
                // Earlier elements have all been appended by now, so the size of parts is the
                // index of the current one: a null in third place is reported as strings[2].
                return schema::ArgumentError(
                    0, fmt::format("strings[{}] is null; every element must be a string",
                                   parts.size()));
              }
              parts.push_back(e.AsString());
            }
            return CallFunctionResponse{Value::String(functions::TxtJoin(parts)), {}};
          }};
}

schema::Function ipv6Canonical() {
  return {{{{"address", Type::String(), "An IPv6 address in any valid notation."}},
           Type::String(),
           "The canonical text of an IPv6 address (RFC 5952)",
           "Gives the one text RFC 5952 recommends for an IPv6 address: lower-case hex without "
           "leading zeros, the longest run of two or more zero groups (the first of equal runs) "
           "written \"::\", and IPv4-mapped addresses with a dotted-quad tail. "
           "ipv6_canonical(\"2001:0DB8:0:0:0:0:0:1\") is \"2001:db8::1\"."},
          [](const std::vector<Value>& a) {
            // The parameter accepts any string; whether it is an IPv6 address is decided in the
            // helper, whose error comes back as an error on the argument.
            return stringAnswer(functions::IPv6Canonical(a[0].AsString()));
          }};
}

schema::Function reverseName() {
  return {{{kAddressParameter},
           Type::String(),
           "The reverse-lookup name of an IP address",
           "Gives the name under which a PTR record of an address lives, with its final dot: "
           "under in-addr.arpa. for IPv4, the 32 nibbles reversed under ip6.arpa. for IPv6. "
           "reverse_name(\"192.0.2.1\") is \"1.2.0.192.in-addr.arpa.\"."},
          [](const std::vector<Value>& a) {
            // One call covers both address families, as the helper picks the in-addr.arpa. or
            // ip6.arpa. form from the text itself.
            return stringAnswer(functions::ReverseName(a[0].AsString()));
          }};
}

schema::Function cidrRange() {
  return {
      {{{"cidr", Type::String(), "A network in CIDR notation, IPv4 or IPv6, e.g. 192.0.2.0/24."}},
       rangeType(),
       "The first and last addresses of a CIDR block",
       "Gives the object {start, end} of the first and last addresses of a network, as the "
       "start and end of an IP group of a directional pool take them (IPv6 in its canonical "
       "text). The address must be the network's own: host bits set are an error. "
       "cidr_range(\"192.0.2.0/24\") is {start = \"192.0.2.0\", end = \"192.0.2.255\"}."},
      [](const std::vector<Value>& a) {
        auto r = functions::CidrRange(a[0].AsString());
        // Repeats the error step of stringAnswer because the result here is a pair of addresses,
        // not one string.
        if (!r.ok()) return schema::ArgumentError(0, r.error().message());
        return CallFunctionResponse{
            Value::Object({{"start", Value::String(r->start)}, {"end", Value::String(r->end)}}),
            {}};
      }};
}

schema::Function idna() {
  return {{{{"name", Type::String(), "A domain name, in Unicode or ASCII form."},
            {"form", Type::String(), "The form wanted: \"to_ascii\" or \"to_unicode\"."}},
           Type::String(),
           "A domain name in its ASCII (Punycode) or Unicode form",
           "Converts an internationalised domain name label by label (IDNA2008 with the UTS #46 "
           "mapping as far as it goes without Unicode tables): \"to_ascii\" gives the form DNS "
           "carries, with \"xn--\" labels, \"to_unicode\" the form people read. Letters are "
           "lower-cased, a final dot is kept, and a label that is empty, longer than 63 bytes in "
           "ASCII form, starts or ends with \"-\", holds characters a name may not hold, or is an "
           "\"xn--\" label that does not decode is an error, as is a name longer than 253 bytes. "
           "idna(\"bücher.example\", \"to_ascii\") is \"xn--bcher-kva.example\"."},
          [](const std::vector<Value>& a) {
            const std::string& form = a[1].AsString();
            // The form is checked before the name is looked at, so with both wrong the error is
            // about argument 1. The comparison is exact: "TO_ASCII" is refused. Past this point,
            // anything other than "to_ascii" can only be "to_unicode", which the choice below
            // depends on.
            if (form != "to_ascii" && form != "to_unicode") {
              return schema::ArgumentError(
                  1, fmt::format("{} is neither \"to_ascii\" nor \"to_unicode\"",
                                 functions::QuoteArgument(form)));
            }
            return stringAnswer(form == "to_ascii" ? functions::IdnaToASCII(a[0].AsString())
                                                   : functions::IdnaToUnicode(a[0].AsString()));
          }};
}

schema::Function spfLookups() {
  return {{{{"text", Type::String(), "The text of an SPF record, starting with \"v=spf1\"."}},
           Type::Number(),
           "How many DNS lookups an SPF record costs against the limit of 10",
           "Counts the terms of an SPF record that make the receiver query DNS (RFC 7208, "
           "section 4.6.4): the mechanisms include, a, mx, ptr and exists and the modifier "
           "redirect. Receivers fail a policy that needs more than 10; the lookups of included "
           "policies count too but are not followed here. A text that is not an SPF record, an "
           "unknown mechanism, and an include, exists or redirect without a domain are errors. "
           "spf_lookups(\"v=spf1 mx include:_spf.example.net -all\") is 2."},
          [](const std::vector<Value>& a) {
            auto lookups = functions::SpfLookups(a[0].AsString());
            if (!lookups.ok()) {
              // Puts the quoted record in front of the helper's message, so the user sees which
              // text was meant when the call sits inside a larger expression.
              return schema::ArgumentError(
                  0, fmt::format("{}: {}", functions::QuoteArgument(a[0].AsString()),
                                 lookups.error().message()));
            }
            // The count is returned without being compared with 10 here; a configuration that
            // wants to enforce the limit tests the number itself, for example in a precondition.
            return CallFunctionResponse{Value::Int(*lookups), {}};
          }};
}

}  // namespace

// The keys are the names configurations call, and the descriptions above repeat them in their
// examples, so renaming one means changing both and breaks configurations that use the old name. A
// builder left out of this map cannot be called. Each call builds a new map.
schema::FunctionMap ProviderFunctions() {
  return {{"fqdn", fqdn()},
          {"relative_name", relativeName()},
          {"txt_split", txtSplit()},
          {"txt_join", txtJoin()},
          {"ipv6_canonical", ipv6Canonical()},
          {"reverse_name", reverseName()},
          {"cidr_range", cidrRange()},
          {"idna", idna()},
          {"spf_lookups", spfLookups()}};
}

}  // namespace kestovar
