#pragma once

// Every setting of the program, declared once: the name used in the code, its section, its
// key, its type, its default and, for texts, what an empty text stands for (nullptr: an empty
// text stays empty). The typed keys, the defaults and the look-up by name are all built from
// this one list. The refresh keys are listed under "Refresh"; a start-up group's own section
// holds the same keys with the same defaults.
// clang-format off
#define QUORVIA_SETTINGS(X) \
    /* General settings */ \
    X(Excessive, "QuorviaSettings", "Excessive", Int, 8, nullptr) \
    X(ColumnSort, "QuorviaSettings", "ColumnSort", Int, 1, nullptr) \
    X(AutoSort, "QuorviaSettings", "AutoSort", Int, 1, nullptr) \
    X(SortAscDesc, "QuorviaSettings", "SortAscDesc", Int, 1, nullptr) \
    X(ShowDigital, "QuorviaSettings", "ShowDigital", Int, 1, nullptr) \
    X(ShowExcess, "QuorviaSettings", "ShowExcess", Int, 1, nullptr) \
    X(ShowLogins, "QuorviaSettings", "ShowLogins", Int, 1, nullptr) \
    X(Combined, "QuorviaSettings", "Combined", Int, 1, nullptr) \
    X(ReportFilename, "QuorviaSettings", "ReportFilename", Text, 0, "Quorvia.log") \
    X(Timeout, "QuorviaSettings", "Timeout", Text, 0, "3000") \
    X(Retries, "QuorviaSettings", "Retries", Text, 0, "5") \
    X(Maximize, "QuorviaSettings", "Maximize", Int, 0, nullptr) \
    X(ResolveHosts, "QuorviaSettings", "ResolveHosts", Int, 0, nullptr) \
    X(GroupName, "QuorviaSettings", "GroupName", Text, 0, nullptr) \
    X(Options, "QuorviaSettings", "Options", Int, 0, nullptr) \
    X(Hangup, "QuorviaSettings", "Hangup", Int, 0, nullptr) \
    X(Comm, "QuorviaSettings", "Comm", Int, 0, nullptr) \
    X(Enable, "QuorviaSettings", "Enable", Int, 0, nullptr) \
    X(LockMQR, "QuorviaSettings", "LockMQR", Int, 0, nullptr) \
    X(ECFG, "QuorviaSettings", "ECFG", Int, 0, nullptr) \
    /* The administrator password of older files, reversibly scrambled; read only to check it */ \
    /* once and replace it by "PasswordHash" */ \
    X(MMS, "QuorviaSettings", "MMS", Text, 0, nullptr) \
    /* The administrator password as a salted PBKDF2-HMAC-SHA256 hash: */ \
    /* pbkdf2-sha256$ITERATIONS$SALT_BASE64$HASH_BASE64; empty means no password is set */ \
    X(PasswordHash, "QuorviaSettings", "PasswordHash", Text, 0, nullptr) \
    X(DebugLog, "QuorviaSettings", "DebugLog", Int, 0, nullptr) \
    X(DebugLogFile, "QuorviaSettings", "DebugLogFile", Text, 0, "Debug.log") \
    X(ShowIcon, "QuorviaSettings", "ShowIcon", Int, 0, nullptr) \
    X(ShowLights, "QuorviaSettings", "ShowLights", Int, 0, nullptr) \
    X(ShowAllLucent, "QuorviaSettings", "ShowAllLucent", Int, 0, nullptr) \
    X(TelCMD, "QuorviaSettings", "TelCMD", Text, 0, "x-terminal-emulator -e telnet $host $port") \
    X(TelPort, "QuorviaSettings", "TelPort", Int, 23, nullptr) \
    X(Portmaster, "QuorviaSettings", "Portmaster", Text, 0, nullptr) \
    /* Where the groups file and the hang-up rules file are (relative to the program */ \
    /* directory); an administrator may fix them to files shared by every operator */ \
    X(GroupsFile, "QuorviaSettings", "GroupsFile", Text, 0, "Quorvia.cfg") \
    X(RulesFile, "QuorviaSettings", "RulesFile", Text, 0, "Hangup.cfg") \
    /* Key that scrambles communities and passwords in the groups file (13 digits) */ \
    X(ScrambleKey, "QuorviaSettings", "ScrambleKey", Text, 0, "5829173460158") \
    /* Key that scrambles the administrator password kept as "MMS" (12 characters) */ \
    X(PasswordKey, "QuorviaSettings", "PasswordKey", Text, 0, "Qv7#mR2t!Lp9") \
    /* PortMaster console: how long a telnet connect, and each wait for the unit's reply, may */ \
    /* take (ms) before that step counts as failed */ \
    X(TelnetConnectTimeout, "QuorviaSettings", "TelnetConnectTimeout", Int, 10000, nullptr) \
    X(TelnetReplyTimeout, "QuorviaSettings", "TelnetReplyTimeout", Int, 30000, nullptr) \
    /* Bounds of one SNMP table walk: a unit whose table goes on past this many rows, or past
       this many seconds, is read as incomplete (an agent whose indexes never end would
       otherwise take every row it makes up) */ \
    X(WalkMaxRows, "QuorviaSettings", "WalkMaxRows", Int, 10000, nullptr) \
    X(WalkMaxSeconds, "QuorviaSettings", "WalkMaxSeconds", Int, 300, nullptr) \
    /* A unit that answers is shown as slow from this poll time on (ms; 0: never) */ \
    X(SlowPollMs, "QuorviaSettings", "SlowPollMs", Int, 5000, nullptr) \
    /* Group windows show the units pane below their list */ \
    X(ShowUnitsPane, "QuorviaSettings", "ShowUnitsPane", Int, 1, nullptr) \
    /* Units of a group polled at the same time (1: one after the other) */ \
    X(ConcurrentUnits, "QuorviaSettings", "ConcurrentUnits", Int, 32, nullptr) \
    /* Per-row requests to one unit kept in flight at once (1: one at a time) */ \
    X(RequestWindow, "QuorviaSettings", "RequestWindow", Int, 4, nullptr) \
    /* Table walks ask with SNMPv2c GetBulk (0: get-next only); a unit that does not answer */ \
    /* it is read with get-next for the rest of the run */ \
    X(UseGetBulk, "QuorviaSettings", "UseGetBulk", Int, 0, nullptr) \
    /* Rows asked for in one GetBulk; an agent that finds the answer too big gets fewer */ \
    X(BulkRepetitions, "QuorviaSettings", "BulkRepetitions", Int, 10, nullptr) \
    /* Start-up */ \
    X(EnableAutoStart, "Startup", "EnableAutoStart", Int, 0, nullptr) \
    X(StartSesssions, "Startup", "StartSesssions", Int, 0, nullptr) \
    X(StartInTray, "Startup", "StartInTray", Int, 0, nullptr) \
    X(Tile, "Startup", "Tile", Int, -1, nullptr) \
    /* Columns */ \
    X(ColUsername, "Columns", "Username", Int, 1, nullptr) \
    X(ColElapsed, "Columns", "Elapsed", Int, 1, nullptr) \
    X(ColIdle, "Columns", "Idle", Int, 1, nullptr) \
    X(ColXmit, "Columns", "Xmit", Int, 1, nullptr) \
    X(ColRecv, "Columns", "Recv", Int, 1, nullptr) \
    X(ColInOctets, "Columns", "InOctets", Int, 1, nullptr) \
    X(ColOutOctets, "Columns", "OutOctets", Int, 1, nullptr) \
    X(ColMTU, "Columns", "MTU", Int, 1, nullptr) \
    X(ColModem, "Columns", "Modem", Int, 1, nullptr) \
    X(ColIpAddress, "Columns", "IpAddress", Int, 1, nullptr) \
    X(ColSession, "Columns", "Session", Int, 1, nullptr) \
    X(ColService, "Columns", "Service", Int, 1, nullptr) \
    X(AutoSize, "Columns", "AutoSize", Int, 1, nullptr) \
    X(ColOrder, "Columns", "ColOrder", Text, 0, "Username:Elapsed:Idle:Xmit:Recv:Packets In:Packets Out:MTU:Modem:IP Address:Session #:Service") \
    /* Window placements */ \
    X(WinPosMain, "WinPos", "Main", Text, 0, nullptr) \
    X(WinPosSysInfo, "WinPos", "SysInfo", Text, 0, nullptr) \
    /* Printing */ \
    X(PrinterTop, "Printer", "Top", Int, 200, nullptr) \
    X(PrinterBottom, "Printer", "Bottom", Int, 200, nullptr) \
    X(PrinterLeft, "Printer", "Left", Int, 200, nullptr) \
    X(PrinterRight, "Printer", "Right", Int, 200, nullptr) \
    X(PrinterHeaderSize, "Printer", "HeaderSize", Int, 8, nullptr) \
    X(PrinterFooterSize, "Printer", "FooterSize", Int, 6, nullptr) \
    X(PrinterBodySize, "Printer", "BodySize", Int, 6, nullptr) \
    X(PrinterHeaderFont, "Printer", "HeaderFont", Text, 0, "Arial") \
    X(PrinterFooterFont, "Printer", "FooterFont", Text, 0, "Times New Roman") \
    X(PrinterBodyFont, "Printer", "BodyFont", Text, 0, "Arial") \
    X(PrinterXPadding, "Printer", "XPadding", Int, 10, nullptr) \
    X(PrinterYPadding, "Printer", "YPadding", Int, 10, nullptr) \
    X(PrinterXSpacing, "Printer", "XSpacing", Int, 1, nullptr) \
    X(PrinterYSpacing, "Printer", "YSpacing", Int, 1, nullptr) \
    X(PrinterLineWidth, "Printer", "LineWidth", Int, 5, nullptr) \
    /* Mail */ \
    X(MailSMTP, "Mail", "SMTP", Text, 0, nullptr) \
    X(MailAdmin, "Mail", "Admin", Text, 0, nullptr) \
    X(MailReplyTo, "Mail", "ReplyTo", Text, 0, nullptr) \
    X(MailDomain, "Mail", "Domain", Text, 0, nullptr) \
    X(MailSubject, "Mail", "Subject", Text, 0, "Internet Account Notification") \
    /* Mail server time-outs in milliseconds: no connect or wait for a reply lasts longer */ \
    X(MailConnectTimeout, "Mail", "ConnectTimeout", Int, 10000, nullptr) \
    X(MailReplyTimeout, "Mail", "ReplyTimeout", Int, 30000, nullptr) \
    /* Automatic hang-up */ \
    X(AutoHangupEmailUser, "AutoHangup", "EmailUser", Int, 0, nullptr) \
    X(AutoHangupWarnFile, "AutoHangup", "WarnFile", Text, 0, "UserMail.cfg") \
    X(AutoHangupEmailMultiple, "AutoHangup", "EmailMultiple", Int, 0, nullptr) \
    X(AutoHangupWarnMultiple, "AutoHangup", "WarnMultiple", Text, 0, "UserMailML.cfg") \
    X(AutoHangupLogSummary, "AutoHangup", "LogSummary", Int, 0, nullptr) \
    X(AutoHangupAdminLogFile, "AutoHangup", "AdminLogFile", Text, 0, "AdminData.log") \
    X(AutoHangupEmailAdmin, "AutoHangup", "EmailAdmin", Int, 0, nullptr) \
    X(AutoHangupLogDebug, "AutoHangup", "LogDebug", Int, 0, nullptr) \
    X(AutoHangupGraceDisable, "AutoHangup", "GraceDisable", Int, 1, nullptr) \
    X(AutoHangupEmailFilter, "AutoHangup", "EmailFilter", Int, 0, nullptr) \
    /* Refresh options; a start-up group's section has the same keys */ \
    X(RefreshAutoRefreshSecs, "Refresh", "AutoRefreshSecs", Int, 30, nullptr) \
    X(RefreshCKHtml, "Refresh", "CKHtml", Int, 0, nullptr) \
    X(RefreshHTMLFileName, "Refresh", "HTMLFileName", Text, 0, "Quorvia.htm") \
    X(RefreshEmailHTML, "Refresh", "EmailHTML", Int, 0, nullptr) \
    X(RefreshCKText, "Refresh", "CKText", Int, 0, nullptr) \
    X(RefreshTextFileName, "Refresh", "TextFileName", Text, 0, "Quorvia.txt") \
    X(RefreshOverwrite, "Refresh", "Overwrite", Int, 1, nullptr) \
    X(RefreshIncLogs, "Refresh", "IncLogs", Int, 0, nullptr) \
    X(RefreshEmailText, "Refresh", "EmailText", Int, 0, nullptr) \
    X(RefreshCKLog, "Refresh", "CKLog", Int, 0, nullptr) \
    X(RefreshLogFileName, "Refresh", "LogFileName", Text, 0, "Quorvia.log") \
    X(RefreshAutoHangup, "Refresh", "AutoHangup", Int, 0, nullptr) \
    X(RefreshSesLimit, "Refresh", "SesLimit", Int, 0, nullptr) \
    /* The RADIUS accounting database (FreeRADIUS's radacct table) read through Qt SQL: */ \
    /* QSQLITE (Database is the file), QPSQL or QMYSQL (host, port 0 for the driver's own, */ \
    /* database, user and the password scrambled with the groups file's key); empty */ \
    /* Database: no accounting check */ \
    X(AcctDriver, "Accounting", "Driver", Text, 0, "QSQLITE") \
    X(AcctDatabase, "Accounting", "Database", Text, 0, nullptr) \
    X(AcctHost, "Accounting", "Host", Text, 0, nullptr) \
    X(AcctPort, "Accounting", "Port", Int, 0, nullptr) \
    X(AcctUser, "Accounting", "User", Text, 0, nullptr) \
    X(AcctPassword, "Accounting", "Password", Text, 0, nullptr) \
    /* The accounting server that a ghost's Stop goes to (host[:port], port 1813 unless */ \
    /* given) and its shared secret, scrambled like the password */ \
    X(AcctServer, "Accounting", "Server", Text, 0, nullptr) \
    X(AcctSecret, "Accounting", "Secret", Text, 0, nullptr) \
    /* An open record started less than this many seconds before the poll is not a ghost yet */ \
    X(AcctGraceSeconds, "Accounting", "GraceSeconds", Int, 120, nullptr) \
    /* One wait for the accounting server's or a NAS's reply (ms), and the tries after it */ \
    X(AcctTimeout, "Accounting", "Timeout", Int, 3000, nullptr) \
    X(AcctRetries, "Accounting", "Retries", Int, 2, nullptr) \
    /* The session history: kept after every run of a refreshing window (Record 0: not); */ \
    /* QSQLITE (Database is the file, relative to the program directory) or QPSQL (host, */ \
    /* port, database, user and the scrambled password), kept for RetentionDays days */ \
    X(HistRecord, "History", "Record", Int, 1, nullptr) \
    X(HistDriver, "History", "Driver", Text, 0, "QSQLITE") \
    X(HistDatabase, "History", "Database", Text, 0, "History.db") \
    X(HistHost, "History", "Host", Text, 0, nullptr) \
    X(HistPort, "History", "Port", Int, 0, nullptr) \
    X(HistUser, "History", "User", Text, 0, nullptr) \
    X(HistPassword, "History", "Password", Text, 0, nullptr) \
    X(HistRetentionDays, "History", "RetentionDays", Int, 180, nullptr) \
    /* A user who starts more than FlapSessions sessions within FlapMinutes minutes is */ \
    /* marked as reconnecting again and again */ \
    X(HistFlapSessions, "History", "FlapSessions", Int, 5, nullptr) \
    X(HistFlapMinutes, "History", "FlapMinutes", Int, 60, nullptr)
// clang-format on
