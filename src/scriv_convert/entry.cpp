// The converter's entry point.
#include "scriv_convert.h"

int main(int argc, char **argv)
{
	return ConvertMain(argc, argv);
}
