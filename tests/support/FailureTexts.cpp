#include "FailureTexts.h"

std::string CannotOpenFileMessage(std::string_view path, std::string_view cause)
{
    std::string message = "Cannot open file \"";
    message.append(path).append("\". ").append(cause);
    return message;
}

std::string CannotOpenFileBox(std::string_view path, std::string_view cause)
{
    return CannotOpenFileMessage(path, cause) + ".";
}
