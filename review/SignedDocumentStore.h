// Signs a work document and stores it back in place of the unsigned one: the document's content
// row of TeamWorkResultPack (storage modes 0 and 1) and its copy on the FTP server (modes 1 and 2),
// with the new size and date in its TeamWorkResult row. Used by the Word and report signers.
//
// A signature goes over the document as it is stored when the signature is written: the signer
// fetches and signs the document, and the store reads its row and content again under the
// document's lock (the one its review decisions take), with the rows kept from other writers
// until the transaction ends. When another client stored the document meanwhile (another
// reviewer's signature), the document is fetched and signed again, so that both signatures stay.
// A change task's report is filed in the same transaction with its modification notice as the
// attached document "_VQ_ECO", under the notice's lock, while the notice as read at the fetch is
// unpublished and neither deleted nor made again: else nothing is stored.
#pragma once

#include "platform/base/String.h"

#include <functional>

enum class SignedDocumentKind { Word, Report };

struct SignedDocumentSteps {
    // Writes the stored content to a local file of the signer's: its path, or empty after a box.
    std::function<CString()> fetch;
    // Signs the local file in place: false after a box.
    std::function<bool(const CString& path)> sign;
};

// A fetch step of `download`: the path it wrote when the file is there, else empty after a box
// saying `failText`.
std::function<CString()> FetchStep(std::function<CString()> download, const char* failText);

// 1 when the document of fileId was signed and stored (and, for a change task's report, filed
// with its notice). The database rows are replaced in one transaction: a failed store leaves the
// document as it was. Each failure or refusal is said in one box and gives 0.
int SignStoredDocument(const CString& fileId, SignedDocumentKind kind, const SignedDocumentSteps& steps);

// Runs once, between the next signer's fetch of the document and its store: tests set it to
// store, at that moment, what another reviewer stores. Empty in the product.
void SetWhileSigningHook(std::function<void()> hook);
