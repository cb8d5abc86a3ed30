// Kept free of Qt headers: it is compiled once for every grouped test program.
namespace TestGroup {
int run(int argc, char* argv[]);
}

int main(int argc, char* argv[])
{
    return TestGroup::run(argc, argv);
}
