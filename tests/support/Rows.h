#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <string>

namespace test
{
/** A test name from any text: GoogleTest takes letters, digits and underscores only. */
inline std::string testName (const juce::String& text)
{
    return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_").toStdString();
}

/** A row of a table of cases, named: rows derive from it, so a parameterised test is listed and
    reported by the row's name. */
struct Row
{
    const char* name;
};

inline std::ostream& operator<< (std::ostream& out, const Row& row)
{
    return out << row.name;
}

/** The name generator for a table whose rows carry their own name. */
struct RowName
{
    template<typename Info> std::string operator() (const Info& info) const { return testName (info.param.name); }
};
} // namespace test
