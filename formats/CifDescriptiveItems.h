#pragma once
// The items of a CIF text that describe where a structure comes from (audit,
// publication, journal, citation and database items), each copied verbatim with
// its value, loop or text field, so that a crystal written back as CIF keeps them.

#include <QString>

// The descriptive items of the text in file order, one item or loop after the
// other, each ending in a line feed; empty when there are none. A tag met again
// (in a later data block) is left out, so the result never repeats a tag.
QString CifDescriptiveItems(const QString& text);
