#include "foundation/Log.h"
int main() { horde::GameFramework::Log::Info("horde"); return 0; }
