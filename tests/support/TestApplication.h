#pragma once

class TApplication;

// The one TApplication of a test program, made before the first test and gone after the last.
TApplication &TestApplication();
