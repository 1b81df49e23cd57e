# Installing like a desktop program, and the .deb package.
