#pragma once

class TForm1;

// Form1, created once through the test program's application like the entry sequence does,
// shown and active.
TForm1 &MainWindow();
