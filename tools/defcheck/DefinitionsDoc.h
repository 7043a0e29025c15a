#pragma once
// The readable list of what the definitions make the cleaner look at.
#include <pugixml.hpp>
#include <string>

// Markdown (UTF-8, "\n" line ends) listing every category, application,
// entity and location of the definitions document, with the database
// variables they use.
std::string DefinitionsMarkdown(const pugi::xml_document& document);
