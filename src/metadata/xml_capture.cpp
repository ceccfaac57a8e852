/*
 * Decides where the messages of libxml2 and libxslt go. By default they are dropped; while an
 * XmlErrorCapture lives, its handlers gather them into one text and note the first structured
 * error, and its destructor puts the former handlers back. Structured messages pass through
 * plainXmlMessage, generic ones are added as they come.
 */
#include "metadata/xml_capture.h"

#include "metadata/xml_document.h"
#include "util/strings.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <libxml/xmlerror.h>
#include <libxslt/xsltutils.h>
#include <mutex>
#include <utility>

namespace kiv::metadata {

namespace {

// Messages of the libraries that name their own options and internals, by a part of their text,
// with what they mean for the user.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kPlainMessages = {{
    {"Excessive depth in document", "The XML is nested too deeply"},
    {"XML_PARSE_HUGE", "The XML holds a text, a name or a value that is too large"},
    {"Huge input lookup", "The XML holds a text, a name or a value that is too large"},
    {"huge text node", "The XML holds a text, a name or a value that is too large"},
    {"length too long", "The XML holds a text, a name or a value that is too large"},
    {"Name too long", "The XML holds a text, a name or a value that is too large"},
}};

// Outside an XmlErrorCapture nobody asked for the libraries' messages: they are dropped instead
// of being printed on stderr.
void dropGeneric(void*, const char*, ...)
{
}

void dropStructured(void*, xmlErrorPtr)
{
}

} // namespace

std::string plainXmlMessage(std::string_view message)
{
    for (const auto& [part, plain] : kPlainMessages) {
        if (message.find(part) != std::string_view::npos) {
            return std::string(plain);
        }
    }
    return str::trimBlanks(message);
}

void quietXmlLibraries()
{
    // For this thread, and as the start of every thread made later.
    xmlSetGenericErrorFunc(nullptr, dropGeneric);
    xmlThrDefSetGenericErrorFunc(nullptr, dropGeneric);
    xmlSetStructuredErrorFunc(nullptr, dropStructured);
    xmlThrDefSetStructuredErrorFunc(nullptr, dropStructured);
    // libxslt has one handler for the whole process, so there is no default for later threads to
    // set.
    xsltSetGenericErrorFunc(nullptr, dropGeneric);
}

XmlErrorCapture::XmlErrorCapture()
{
    // Must come first: the initialisation installs the dropping handlers and would otherwise
    // replace the ones set below.
    initXml();
    m_oldStructured = reinterpret_cast<void*>(xmlStructuredError);
    m_oldStructuredCtx = xmlStructuredErrorContext;
    m_oldGeneric = reinterpret_cast<void*>(xmlGenericError);
    m_oldGenericCtx = xmlGenericErrorContext;
    m_oldXslt = reinterpret_cast<void*>(xsltGenericError);
    m_oldXsltCtx = xsltGenericErrorContext;
    xmlSetStructuredErrorFunc(this, [](void* ctx, xmlErrorPtr e) {
        auto* self = static_cast<XmlErrorCapture*>(ctx);
        if (!e || !e->message) {
            return;
        }
        const std::string message = plainXmlMessage(e->message);
        // Warnings do not count as the first error. For a parser error int2 holds the column.
        if (!self->m_hasFirst && e->level >= XML_ERR_ERROR) {
            self->m_hasFirst = true;
            self->m_firstMessage = message;
            self->m_firstLine = e->line;
            self->m_firstColumn = e->int2;
        }
        // Tested before appending, so the text can pass 4096 by one message but not grow without
        // end.
        if (self->m_text.size() < 4096) {
            if (!self->m_text.empty()) {
                self->m_text += ' ';
            }
            self->m_text += message;
        }
    });
    xmlSetGenericErrorFunc(this, &XmlErrorCapture::onGeneric);
    xsltSetGenericErrorFunc(this, &XmlErrorCapture::onGeneric);
}

XmlErrorCapture::~XmlErrorCapture()
{
    // Captures must end in the reverse order of their creation and on the thread that made them,
    // because each puts back what it found.
    xmlSetStructuredErrorFunc(m_oldStructuredCtx, reinterpret_cast<xmlStructuredErrorFunc>(m_oldStructured));
    xmlSetGenericErrorFunc(m_oldGenericCtx, reinterpret_cast<xmlGenericErrorFunc>(m_oldGeneric));
    xsltSetGenericErrorFunc(m_oldXsltCtx, reinterpret_cast<xmlGenericErrorFunc>(m_oldXslt));
}

void XmlErrorCapture::onGeneric(void* ctx, const char* msg, ...)
{
    auto* self = static_cast<XmlErrorCapture*>(ctx);
    // A message longer than the buffer is cut. No blank is added between calls, since libxslt
    // sends a message in pieces.
    char buf[1024];
    va_list args;
    va_start(args, msg);
    vsnprintf(buf, sizeof buf, msg, args);
    va_end(args);
    if (self->m_text.size() < 4096) {
        self->m_text += buf;
    }
}

std::string XmlErrorCapture::text() const
{
    return str::compressBlanks(m_text);
}

} // namespace kiv::metadata
