// Translation catalogues (HB_I18N_*): a catalogue maps, per context, a
// message ID to its translation, which is one text or an array of plural
// forms. It also keeps a description, the code pages of the IDs (base) and
// of the translations, and the plural rules of both languages, by language
// ID or as a code block. The table is a hash { "CONTEXT" => { ctx => { id
// => text } }, "DESCRIPTION" => ..., ... }, which is also what a saved table
// holds. One catalogue may be set as the default for HB_I18N_GETTEXT.
#pragma once

#include <string>

#include "vm/api.h"

namespace xb::rtl {

struct Catalogue : NativeObj {
  Value contexts;            // hash: context -> hash: msgid -> text | array
  std::string description;
  std::string codepage, baseCodepage;
  Value pluralForm, basePluralForm;   // language ID text, block, or nil
  const char* typeName() const override { return "i18n"; }
};

// A new catalogue from a table hash (with or without the "CONTEXT" level).
Value newCatalogue(const Value& table);
Catalogue* catalogueOf(const Value& v);
// The table hash of a catalogue (a fresh hash sharing the context hashes).
Value catalogueTable(const Catalogue& cat);
// Adds or replaces one translation.
void catalogueAdd(Catalogue& cat, const std::string& context, const std::string& msgid, const Value& trans);
// The translation of an ID, nullptr when there is none.
const Value* catalogueFind(const Catalogue& cat, const std::string& context, const std::string& msgid);

}  // namespace xb::rtl
