#include "platform/errors.h"
#include "platform/files.h"

#include <exception>
#include <string>

int main(int, char**) {
    Platform::WriteLine("Sorvane.CLI: the converter is being built.");
    return 0;
}
