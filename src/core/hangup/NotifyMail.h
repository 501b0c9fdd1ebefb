#pragma once

#include "app/Product.h"

#include <QString>
#include <QStringList>

#include <functional>

// The mail the program sends through CSMTP: user warnings, the hang-up summary, the test
// message, files mailed to selected users and the automatic exports. Every function reads the
// "Mail" settings afresh and uses a client of its own, so it may run on any one thread; each
// blocks that thread until the server has answered or a time-out has passed.

// "Quorvia Session Viewer Version 2.86a (032299)": the X-Mailer of every message.
QString MailerName();
// The address of a user: the name without blanks around it and without anything from its
// first "@" on, its first character dropped when emailFilter is not 0, then "@" and domain.
QString UserAddress(const QString& userName, const QString& domain, int emailFilter);

// True when "Domain", "ReplyTo", "Admin" and "SMTP" are all stored: the condition of every
// mail option and command.
bool MailConfigured();

// A template or log named without a folder lives in the program directory.
QString ProgramFilePath(const QString& name);

// Warns a user from a template file (a relative name is looked for in the program directory;
// an empty name gives a message without body lines), subject "Subject", to the user's
// address. Returns 1 when the mail server could be connected, whatever it answered later.
int EmailUser(const QString& userName, const QString& templateFile);

// The administrator's summary of an automatic hang-up pass, one line per session it tried to
// hang up. Nothing is sent for no lines (result 0, status left empty). Otherwise status gets
// "Hang-Up E-mail Summary Delivered" or "Error Delivering Hang-Up E-mail Summary!" and the
// result is 1 or 0. An empty title is "Untitled".
int MailHangupSummary(const QString& title, const QStringList& summaryLines, QString* status);

// The test message to the administrator, then a copy of the user warning built from
// templateFile (the time-violation template the page shows). Each goes on its own connection;
// the second is tried even when the first cannot connect. Returns 1 when both connected.
int GenerateTestMail(const QString& templateFile);

// Mails an automatic export file to the administrator: subject "Quorvia Session: " (text) or
// "HTML Quorvia Session: " (HTML) with the document title, the file's lines as the body.
// Returns 1 when the server could be connected; what it answered later is not examined.
enum ExportKind { ExportText = 0, ExportHtml = 1 };
int MailExport(int kind, const QString& fileName, const QString& title);

// Mails a file to each of the given users over one connection, subject the file's name
// without its folder; status gets "File sent to <address>" after each the server accepted
// ("File not sent to <address>" otherwise, and the address goes to notSent), then the pause
// passes. Returns 0 when the server cannot be connected, else 1.
int EmailFileToUsers(const QStringList& userNames, const QString& filePath,
                     const std::function<void(const QString&)>& status, int pauseMs = 500,
                     QStringList* notSent = nullptr);
