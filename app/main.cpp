/*
 * Hands the whole run to RunKanorive and exits with its result.
 */
#include "app/Entry.h"

int main() {
    return kanorive::RunKanorive();
}
