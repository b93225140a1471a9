// The command-line converter.
#ifndef SCRIV_CONVERT_H
#define SCRIV_CONVERT_H

// Converts the files named on the command line; 0 when every file converted.
int ConvertMain(int argc, char **argv);

#endif
