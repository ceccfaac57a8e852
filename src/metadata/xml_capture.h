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

  private:
    static void onGeneric(void* ctx, const char* msg, ...);

    std::string m_text;
    void* m_oldStructured = nullptr;
    void* m_oldStructuredCtx = nullptr;
    void* m_oldGeneric = nullptr;
    void* m_oldGenericCtx = nullptr;
    void* m_oldXslt = nullptr;
    void* m_oldXsltCtx = nullptr;
};

} // namespace kiv::metadata
