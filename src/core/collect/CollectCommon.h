#pragma once

#include <QString>

#include <initializer_list>

// Small pieces the make collectors share.

// Start of every unit's identification line: "name:  [uptime]".
QString IdentificationHead(const QString& sysName, const QString& sysUpTime);

// The name a code text (decimal) stands for in a table of names indexed from 0; any code
// outside the table gives other.
QString CodeName(const QString& codeText, std::initializer_list<const char*> names,
                 const char* other);

// The text of a description from eight characters past the first occurrence of a marker
// ("Revision", "Version"): the version that follows it. Without the marker this is the
// text after the seventh character.
QString TextAfterMarker(const QString& text, const QString& marker);
