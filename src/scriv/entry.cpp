// The executable's entry point.
#include "scriv.h"

int main(int argc, char **argv)
{
	return ScrivMain(argc, argv);
}
