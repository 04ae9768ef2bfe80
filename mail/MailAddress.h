// Mail addresses as they go on the wire (MAIL FROM, RCPT TO and the address headers): a local part
// as written, a quoted one in its quotes; a domain in ASCII, an internationalised one as its
// A-labels ("例子.测试" as "xn--fsqu00a.xn--0zwm56d"). A local part that is not ASCII can go only to a
// server that takes it (SMTPUTF8). And display names as stored, whose encoded words are read back
// into the text they stand for, so that a name is encoded once as the mail is made.
#pragma once

#include "platform/base/String.h"

// What a stored address (UTF-8) becomes on the wire, or why it cannot go at all.
struct MailAddressForm {
    CString wire;               // the address to send; empty when it cannot go
    bool utf8LocalPart = false; // its local part holds characters outside ASCII
    CString fault;              // why it cannot go ("地址中有两个'@'"); empty when it can
};

// Reads an address "local@domain": the local part a dot-atom (letters, digits and !#$%&'*+-/=?^_`{|}~
// between single dots, and characters outside ASCII) or a quoted string ("a b"), at most 64 bytes;
// the domain labels of letters, digits and hyphens, an internationalised name (made A-labels), or an
// address literal ("[192.0.2.1]").
MailAddressForm ReadMailAddress(const CString& address);

// A display name with each encoded word ("=?GB2312?B?...?=", "=?UTF-8?Q?...?=") replaced by the text
// it stands for (UTF-8); the blanks between two encoded words go with them. A word of a charset not
// read here (only UTF-8, US-ASCII, ISO-8859-1 and the GB charsets are), or one whose bytes are not
// text of its charset, stays as written.
CString DecodeEncodedWords(const CString& name);
