#pragma once

#include <exception>
#include <string>

// The failure that every part of the viewer raises: a class name and an 8-bit message.
// Nothing is decoded; the message is shown as it stands (plus the full-stop rule of the
// exception display).
class Exception : public std::exception
{
public:
    explicit Exception(std::string message);

    // The message text, as given to the constructor.
    const std::string &Message() const { return message_; }

    // The name of the failure's class, e.g. "EFOpenError"; each derived class overrides it.
    virtual const char *ClassName() const { return "Exception"; }

    const char *what() const noexcept override { return message_.c_str(); }

    // The code that raised the failure: the return address of its construction.
    const void *Origin() const { return origin_; }

private:
    std::string message_;
    const void *origin_;
};
