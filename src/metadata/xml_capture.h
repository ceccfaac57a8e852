#pragma once

// Internal to the XML layer: collects the messages that libxml2 and libxslt report while one
// operation runs, instead of letting them reach stderr, and restores the previous handlers.

#include <string>

namespace kiv::metadata {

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
