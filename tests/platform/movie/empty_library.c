/* A shared library that holds nothing a program could call. */
int kezEmptyLibrary = 0;
