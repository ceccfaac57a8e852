#pragma once

// Internal to the XML layer: collects the messages that libxml2 and libxslt report while one
// operation runs, instead of letting them reach stderr, and restores the previous handlers.
// Messages that name the libraries' internals are collected in plain words.

#include <string>
#include <string_view>

namespace kiv::metadata {

// A library message in plain words: the messages that name the libraries' own options or
// internals (an over-deep document, an over-long text or name) become what they mean for the
// user; any other message comes back trimmed.
std::string plainXmlMessage(std::string_view message);

// Keeps libxml2's and libxslt's messages off stderr wherever no XmlErrorCapture collects them:
// they are dropped. Called once by initXml().
void quietXmlLibraries();

class XmlErrorCapture
{
  public:
    XmlErrorCapture();
    ~XmlErrorCapture();
    XmlErrorCapture(const XmlErrorCapture&) = delete;
    XmlErrorCapture& operator=(const XmlErrorCapture&) = delete;

    // The collected messages, blanks compressed.
    std::string text() const;
    // The first structured error reported, if any: message (trimmed), line and column.
    bool hasFirstError() const { return m_hasFirst; }
    const std::string& firstMessage() const { return m_firstMessage; }
    int firstLine() const { return m_firstLine; }
    int firstColumn() const { return m_firstColumn; }

  private:
    static void onGeneric(void* ctx, const char* msg, ...);

    std::string m_text;
    bool m_hasFirst = false;
    std::string m_firstMessage;
    int m_firstLine = 0;
    int m_firstColumn = 0;
    void* m_oldStructured = nullptr;
    void* m_oldStructuredCtx = nullptr;
    void* m_oldGeneric = nullptr;
    void* m_oldGenericCtx = nullptr;
    void* m_oldXslt = nullptr;
    void* m_oldXsltCtx = nullptr;
};

} // namespace kiv::metadata
