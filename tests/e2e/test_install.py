"""What `make install` and `make package` put in place: a stripped program that runs, its manual page
compressed as Debian keeps pages, the changelog, the copyright file and the example list; the
uninstall step removes all of it; the Debian package holds the same, with its metadata right, the
program hardened as Debian hardens, and the same bytes from any two build directories."""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness
import ranking_support as rs
from harness import Session

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.dirname(harness.BIN)
CACHE = os.path.join(BUILD, "CMakeCache.txt")

# What is installed, relative to the prefix.
PROGRAM = "bin/duelsort"
MANUAL = "share/man/man1/duelsort.1.gz"
DOCS = "share/doc/duelsort"
INSTALLED = [PROGRAM, MANUAL, DOCS + "/changelog.gz", DOCS + "/copyright",
             DOCS + "/examples/fruit.txt"]


def cached(name):
    """A value from the build's CMake cache."""
    with open(CACHE) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise AssertionError(f"{name} is not in {CACHE}")


def run(*args, **kwargs):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, **kwargs)


def files_under(root):
    return sorted(os.path.relpath(os.path.join(d, f), root)
                  for d, _, names in os.walk(root) for f in names)


# dpkg's names for the ELF machines the program is built for.
DEBIAN_ARCHITECTURES = {"Advanced Micro Devices X86-64": "amd64", "Intel 80386": "i386",
                        "AArch64": "arm64", "ARM": "armhf", "IBM S/390": "s390x",
                        "PowerPC64": "ppc64el", "RISC-V": "riscv64"}


def architecture(program):
    """dpkg's name for the architecture `program` is built for."""
    machine = re.search(r"Machine:\s+(.+)", run("readelf", "-h", program).stdout).group(1)
    return DEBIAN_ARCHITECTURES[machine.strip()]


def sections(program):
    """The ELF section names of `program`."""
    out = run("readelf", "-S", "-W", program).stdout
    return set(re.findall(r"\]\s+(\.\S+)", out))


@unittest.skipUnless(os.path.exists(CACHE), "the program was not found in a CMake build directory")
class Installed(unittest.TestCase):
    """Checks shared by the installed tree and the unpacked package."""

    version = None

    @classmethod
    def setUpClass(cls):
        cls.version = cached("CMAKE_PROJECT_VERSION")

    def check_tree(self, root):
        self.assertEqual(files_under(root), sorted(INSTALLED))
        program = os.path.join(root, PROGRAM)
        self.assertTrue(os.access(program, os.X_OK))
        # Stripped as Debian strips: no symbol table, no debugging data, no compilers' notes.
        self.assertFalse({".symtab", ".debug_info", ".comment"} & sections(program))
        self.assertLess(os.path.getsize(program), os.path.getsize(harness.BIN))

        # Compressed with gzip -9n: best compression (XFL 2), no file name, no time stamp.
        for name in (MANUAL, DOCS + "/changelog.gz"):
            with open(os.path.join(root, name), "rb") as f:
                header = f.read(10)
            self.assertEqual(header[:3], b"\x1f\x8b\x08", name)
            self.assertEqual(header[3] & 0x08, 0, name + " keeps a file name")
            self.assertEqual(header[4:8], b"\0\0\0\0", name + " keeps a time stamp")
            self.assertEqual(header[8], 2, name + " is not compressed with -9")
        with gzip.open(os.path.join(root, MANUAL), "rt") as f:
            page = f.read()
        with open(os.path.join(SOURCE, "doc", "duelsort.1")) as f:
            self.assertEqual(page, f.read().replace("@PROJECT_VERSION@", self.version))
        with gzip.open(os.path.join(root, DOCS, "changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith(f"duelsort ({self.version}) "))

        # The copyright file names the MIT licence and carries its text from LICENSE.
        with open(os.path.join(root, DOCS, "copyright")) as f:
            copyright_file = f.read()
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            licence = f.read()
        self.assertIn("License: Expat", copyright_file)
        self.assertIn("MIT licence", copyright_file)
        self.assertIn("Copyright: 2026 DUELSORT developers", copyright_file)
        for line in licence.strip().split("\n")[4:]:
            self.assertIn(" " + line if line else " .", copyright_file.split("\n"))
        with open(os.path.join(root, DOCS, "examples", "fruit.txt"), "rb") as installed, open(
                os.path.join(SOURCE, "examples", "fruit.txt"), "rb") as source:
            self.assertEqual(installed.read(), source.read())

    def check_manual(self, page):
        """`man -l` formats the installed page."""
        if not shutil.which("man"):
            self.skipTest("man is needed to read the page (man-db)")
        shown = run("man", "-l", page, env=dict(os.environ, MANPAGER="cat", MANWIDTH="80",
                                                LC_ALL="C", MAN_KEEP_FORMATTING=""))
        # In the C locale the page is set in ASCII: no glyph may be missing there.
        self.assertEqual(shown.stderr, "")
        text = re.sub(r".\x08", "", shown.stdout)
        self.assertIn("duelsort - rank a list by choosing between every pair of its items", text)
        for heading in ("SYNOPSIS", "THE SCREENS", "FILES", "ENVIRONMENT", "EXIT STATUS",
                        "EXAMPLES"):
            self.assertIn(heading, text)
        self.assertRegex(text, rf"duelsort {re.escape(self.version)}\s+December 2026")

    def check_runs_in_a_terminal(self, program, work):
        """The program shows its title box and the list prompt, and ends at END."""
        with Session(program=program, cwd=work) as s:
            rs.at_prompt(s)
            screen = "\n".join(s.rows())
            for text in ("DUELSORT.EXE", " 1.02 ", "Freely Distributed", rs.PROMPT):
                self.assertIn(text, screen)
            rs.end_at_prompt(s)
        self.assertEqual(os.listdir(work), [])


class Install(Installed):
    def test_install_strips_compresses_and_uninstall_removes_it_all(self):
        with tempfile.TemporaryDirectory(prefix="duelsort-install-") as scratch:
            prefix = os.path.join(scratch, "prefix")
            # The component's own manifest, so that a user's install_manifest.txt stays theirs.
            run("cmake", "--install", BUILD, "--prefix", prefix, "--strip", "--component",
                "duelsort")
            manifest = os.path.join(scratch, "manifest")
            shutil.copy(os.path.join(BUILD, "install_manifest_duelsort.txt"), manifest)
            self.check_tree(prefix)
            self.check_manual(os.path.join(prefix, MANUAL))
            found = run("man", "-w", "duelsort",
                        env=dict(os.environ, MANPATH=os.path.join(prefix, "share", "man")))
            self.assertEqual(found.stdout.strip(), os.path.join(prefix, MANUAL))

            # The page formats without a single warning.
            if shutil.which("groff"):
                with gzip.open(os.path.join(prefix, MANUAL)) as f:
                    page = subprocess.run(["groff", "-man", "-ww", "-Tutf8", "-P-cbou"],
                                          input=f.read(), capture_output=True)
                self.assertEqual(page.stderr, b"")

            # With no terminal and no keys the program ends by itself, through "Input past end
            # of file" (62), with status 0.
            work = os.path.join(scratch, "work")
            os.mkdir(work)
            ended = subprocess.run([os.path.join(prefix, PROGRAM)], stdin=subprocess.DEVNULL,
                                   capture_output=True, cwd=work, start_new_session=True,
                                   timeout=30, env=dict(os.environ, XDG_STATE_HOME=os.path.join(
                                       scratch, "state")))
            self.assertEqual(ended.returncode, 0)
            self.check_runs_in_a_terminal(os.path.join(prefix, PROGRAM), work)

            # Uninstalling with another prefix removes nothing; with the right one, everything.
            uninstall = ["cmake", "-DMANIFEST=" + manifest, "-P",
                         os.path.join(SOURCE, "cmake", "Uninstall.cmake")]
            refused = subprocess.run(uninstall[:1] + ["-DPREFIX=" + scratch + "/other"] +
                                     uninstall[1:], capture_output=True, text=True)
            self.assertNotEqual(refused.returncode, 0)
            self.assertIn("outside", refused.stderr)
            self.assertEqual(files_under(prefix), sorted(INSTALLED))
            run(*uninstall[:1], "-DPREFIX=" + prefix, *uninstall[1:])
            self.assertEqual(files_under(prefix), [])
            self.assertFalse(os.path.exists(os.path.join(prefix, DOCS)))
            self.assertFalse(os.path.exists(manifest))


@unittest.skipUnless(shutil.which("dpkg-deb") and shutil.which("cpack"),
                     "dpkg-deb and cpack are needed to build the package")
class Package(Installed):
    def test_the_package_has_its_metadata_and_installs_and_runs(self):
        arch = architecture(harness.BIN)  # the program's, which a cross build's machine is not
        with tempfile.TemporaryDirectory(prefix="duelsort-package-") as scratch:
            out = os.path.join(scratch, "out")
            run("cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out,
                cwd=scratch)
            deb = os.path.join(out, f"duelsort_{self.version}_{arch}.deb")
            self.assertTrue(os.path.exists(deb), os.listdir(out))

            def field(name):
                return run("dpkg-deb", "-f", deb, name).stdout.strip()

            self.assertEqual(field("Package"), "duelsort")
            self.assertEqual(field("Version"), self.version)
            self.assertEqual(field("Architecture"), arch)
            self.assertIn(field("Section"), ("games", "utils"))
            self.assertEqual(field("Priority"), "optional")
            self.assertRegex(field("Maintainer"), r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")
            self.assertEqual(field("Maintainer"), cached("DUELSORT_MAINTAINER"))
            self.assertEqual(field("Suggests"), "cups-client")
            depends = [d.split()[0] for d in field("Depends").split(", ")]
            self.assertIn("libtinfo6", depends)
            self.assertIn("libc6", depends)
            description = field("Description").split("\n")
            self.assertTrue(all(len(line) <= 80 for line in description), description)

            listing = run("dpkg-deb", "-c", deb).stdout.splitlines()
            self.assertTrue(listing)
            for entry in listing:
                mode, owner = entry.split()[:2]
                self.assertEqual(owner, "root/root", entry)
                self.assertIn(mode, ("drwxr-xr-x", "-rwxr-xr-x", "-rw-r--r--"), entry)

            root = os.path.join(scratch, "root")
            run("dpkg-deb", "-x", deb, root)
            usr = os.path.join(root, "usr")
            self.assertEqual(os.listdir(root), ["usr"])
            self.check_tree(usr)
            self.check_manual(os.path.join(usr, MANUAL))
            work = os.path.join(scratch, "work")
            os.mkdir(work)
            self.check_runs_in_a_terminal(os.path.join(usr, PROGRAM), work)
            with self.subTest("hardened as Debian hardens"):
                self.check_hardening(os.path.join(usr, PROGRAM))

            with self.subTest("dpkg installs and removes the package"):
                if os.geteuid() != 0:
                    reason = ("dpkg installs only as root: the package was built, unpacked "
                              "and run, but not installed")
                    print(f"\nskipped: {reason}", file=sys.stderr)
                    self.skipTest(reason)
                self.install_with_dpkg(deb, depends, os.path.join(scratch, "dpkg-root"))

    def check_hardening(self, program):
        """hardening-check finds every protection: PIE, the stack protector, FORTIFY, RELRO,
        immediate binding, stack-clash probes (or no frame that needs them), and CET where the C
        library's start files carry it (without them no program linked here can have it)."""
        if not shutil.which("hardening-check"):
            self.skipTest("hardening-check is needed (devscripts)")
        if "ON" in (cached("DUELSORT_SANITIZE"), cached("DUELSORT_FUZZ")):
            self.skipTest("sanitizer and fuzz builds are instrumented instead of hardened")
        if cached("CMAKE_BUILD_TYPE") in ("", "Debug"):
            self.skipTest("an unoptimised build has no FORTIFY: hardening is for the optimised")
        options = []
        if architecture(program) in ("amd64", "i386") and not start_files_have_cet():
            options.append("--nocfprotection")
            print("\nhardening-check --nocfprotection: this C library's start files have no "
                  "CET property, so no program linked with them has it", file=sys.stderr)
        checked = subprocess.run(["hardening-check", *options, program], capture_output=True,
                                 text=True)
        print("\n" + checked.stdout, file=sys.stderr)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        for line in checked.stdout.splitlines()[1:]:
            self.assertRegex(line, r": (yes|unknown, no -fstack-clash|no, not found! \(ignored\))")

    def install_with_dpkg(self, deb, depends, root):
        """dpkg installs and removes the package in a root of its own, its dependencies checked
        against the packages of this machine that the package depends on."""
        admin = os.path.join(root, "var", "lib", "dpkg")
        os.makedirs(os.path.join(admin, "info"))
        os.makedirs(os.path.join(admin, "updates"))
        with open("/var/lib/dpkg/status") as f:
            stanzas = f.read().split("\n\n")
        wanted = [s for s in stanzas
                  if re.search(r"^Package: (\S+)$", s, re.M)
                  and re.search(r"^Package: (\S+)$", s, re.M).group(1) in depends
                  and "Status: install ok installed" in s]
        self.assertEqual(len({re.search(r"^Package: (\S+)$", s, re.M).group(1) for s in wanted}),
                         len(depends))
        with open(os.path.join(admin, "status"), "w") as f:
            f.write("\n\n".join(s.strip("\n") for s in wanted) + "\n")

        dpkg = ["dpkg", "--root=" + root, "--log=/dev/null"]
        run(*dpkg, "-i", deb)
        self.assertIn("Status: install ok installed", run(*dpkg, "-s", "duelsort").stdout)
        usr = os.path.join(root, "usr")
        self.check_tree(usr)
        run(*dpkg, "--purge", "duelsort")
        self.assertEqual(files_under(usr), [])


def start_files_have_cet():
    """Whether the C library's start file that a program links has x86's IBT and SHSTK note."""
    compiler = cached("CMAKE_CXX_COMPILER")
    start = run(compiler, "-print-file-name=Scrt1.o").stdout.strip()
    notes = run("readelf", "-n", start).stdout
    return "IBT" in notes and "SHSTK" in notes


@unittest.skipUnless(shutil.which("dpkg-deb") and shutil.which("cpack"),
                     "dpkg-deb and cpack are needed to build the package")
class Reproducible(Installed):
    EPOCH = 1798761600  # 2027-01-01 00:00:00 UTC

    def build_package(self, root):
        """Configures and builds a copy of the sources under `root` as this build was configured,
        in a build directory inside it, and packs it; the package's path."""
        source = os.path.join(root, "source")
        shutil.copytree(SOURCE, source, symlinks=True, ignore=lambda d, names: [
            n for n in names if d == SOURCE and (n.startswith("build") or n == ".git")])
        build = os.path.join(source, "build")
        configure = ["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DBUILD_TESTING=OFF",
                     "-DCMAKE_BUILD_TYPE=" + cached("CMAKE_BUILD_TYPE"),
                     "-DCMAKE_CXX_COMPILER=" + cached("CMAKE_CXX_COMPILER"),
                     "-DCMAKE_CXX_FLAGS=" + cached("CMAKE_CXX_FLAGS")]
        with open(CACHE) as f:
            toolchain = re.search(r"^CMAKE_TOOLCHAIN_FILE:\w+=(.*)$", f.read(), re.M)
        if toolchain:
            configure.append("-DCMAKE_TOOLCHAIN_FILE=" + toolchain.group(1).replace(SOURCE, source))
        env = dict(os.environ, SOURCE_DATE_EPOCH=str(self.EPOCH))
        run(*configure, env=env)
        jobs = str(max(2, (os.cpu_count() or 2) // 2))
        run("cmake", "--build", build, "-j", jobs, "--target", "duelsort", env=env)
        out = os.path.join(root, "out")
        run("cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out, cwd=build,
            env=env)
        (deb,) = [os.path.join(out, n) for n in os.listdir(out) if n.endswith(".deb")]
        return deb

    def test_two_build_directories_give_the_same_package(self):
        with tempfile.TemporaryDirectory(prefix="duelsort-a-") as first, \
                tempfile.TemporaryDirectory(prefix="duelsort-reproduced-b-") as second:
            one = self.build_package(first)
            other = self.build_package(os.path.join(second, "deeper"))
            with open(one, "rb") as f, open(other, "rb") as g:
                same = f.read() == g.read()
            self.assertTrue(same, f"{one} and {other} differ")
            # SOURCE_DATE_EPOCH is every file's time, and no build path is left in the program.
            for entry in run("dpkg-deb", "-c", one).stdout.splitlines():
                self.assertIn(" 2027-01-01 00:00 ", entry)
            root = os.path.join(first, "root")
            run("dpkg-deb", "-x", one, root)
            with open(os.path.join(root, "usr", PROGRAM), "rb") as f:
                program = f.read()
            for path in (first, second):
                self.assertNotIn(os.path.realpath(path).encode(), program)


if __name__ == "__main__":
    unittest.main()
