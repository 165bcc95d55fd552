/*
 * Keeps the message and the address in the constructor's immediate caller.
 */
#include "core/failures/Exception.h"

#include <utility>

Exception::Exception(std::string message)
    : message_(std::move(message))
    , origin_(__builtin_extract_return_addr(__builtin_return_address(0)))
{ }
