#pragma once

#include <QString>

#include <functional>

// Reverse look-up of the addresses the units report. The table holds them zero-padded
// ("010.001.002.003"); the resolver wants plain numbers.

// A host text that begins with a letter is looked up: its first IPv4 address, a ":port"
// behind the name kept; "NONE" when that fails. Any other text comes back unchanged.
QString LookUpHost(const QString& host);

// Reads an address as four dotted decimal numbers and writes them "%d.%d.%d.%d" into plain.
// False when the text does not read as four dotted numbers.
bool PlainDottedAddress(const QString& address, QString* plain);

// The official host name of a plain dotted IPv4 address, or empty text when none is found.
QString ReverseLookupName(const QString& plainAddress);

using ReverseLookupFn = std::function<QString(const QString& plainAddress)>;

// The host name to show for an address as the table holds it: the name found, else the
// address text itself (also when it does not read as an address, which is not looked up).
QString HostNameForAddress(const QString& address,
                           const ReverseLookupFn& lookup = ReverseLookupName);
