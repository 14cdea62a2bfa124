/*
 * Builds the Markdown page for one provider function: front matter, example, signature and
 * numbered arguments. FunctionPage writes the sections in order into one stream and uses
 * TypeConstraint for the types of parameters and result.
 */
#include "function_pages.h"

#include <fmt/format.h>

#include <sstream>
#include <vector>

namespace docgen {

// Calls itself for element and attribute types, so a list of objects becomes, for example,
// list(object({a=string, b=number})).
std::string TypeConstraint(const schema::Type& type) {
  using schema::TypeKind;
  switch (type.kind()) {
    case TypeKind::kString:
      return "string";
    case TypeKind::kNumber:
      return "number";
    case TypeKind::kBool:
      return "bool";
    case TypeKind::kList:
      return "list(" + TypeConstraint(type.element()) + ")";
    case TypeKind::kSet:
      return "set(" + TypeConstraint(type.element()) + ")";
    case TypeKind::kMap:
      return "map(" + TypeConstraint(type.element()) + ")";
    case TypeKind::kObject: {
      std::vector<std::string> attrs;
      for (const auto& [name, t] : type.attributes())
        attrs.push_back(name + "=" + TypeConstraint(t));
      // Doubled braces print as literal ones, and the inner pair is the place for the joined
      // attributes.
      return fmt::format("object({{{}}})", fmt::join(attrs, ", "));
    }
    // Leaves the switch, so a dynamic type ends at the common "any" below.
    case TypeKind::kDynamic:
      break;
  }
  return "any";
}

std::string FunctionPage(const std::string& provider_name, const std::string& name,
                         const schema::FunctionSignature& signature, const std::string& example) {
  std::ostringstream out;
  // The summary is indented by two spaces as a YAML block, so it has to be a single line to stay
  // inside it.
  out << fmt::format(
      "---\npage_title: \"{} function - {}\"\nsubcategory: \"\"\ndescription: |-\n"
      "  {}\n---\n\n",
      name, provider_name, signature.summary);
  out << "# function: " << name << "\n\n" << signature.description << "\n\n";
  out << "## Example Usage\n\n```terraform\n" << example;
  // The closing fence must start its own line, so a missing final newline is added; an empty
  // example needs none.
  if (!example.empty() && example.back() != '\n') out << '\n';
  // Gives, for example, name(a string, b list(number)) bool.
  out << "```\n\n## Signature\n\n```text\n" << name << "(";
  std::vector<std::string> params;
  for (const auto& p : signature.parameters)
    params.push_back(p.name + " " + TypeConstraint(p.type));
  out << fmt::format("{}", fmt::join(params, ", ")) << ") " << TypeConstraint(signature.return_type)
      << "\n```\n\n## Arguments\n\n";
  int i = 0;
  for (const auto& p : signature.parameters) {
    out << fmt::format("{}. `{}` ({}) {}\n", ++i, p.name, TypeConstraint(p.type), p.description);
  }
  out << "\nCalled as `provider::" << provider_name << "::" << name
      << "(...)` (Terraform 1.8 and later, OpenTofu 1.7 and later). The function needs no "
         "provider configuration and never calls the service; an invalid argument is an error "
         "naming that argument.\n";
  return out.str();
}

}  // namespace docgen
