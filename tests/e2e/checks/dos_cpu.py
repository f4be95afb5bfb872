"""The DOS programs on the CPUs before the 386, which no test machine has.

GCC's real-mode code needs a 386, so each .COM opens with 8086 code that
tells the CPUs apart by FLAGS and, before the 386, writes one line and ends
with errorlevel 0. Here the image runs in unicorn, one instruction at a
time, with FLAGS as the chosen CPU keeps it: unicorn is a modern CPU, so
every PUSHF and POPF is done here instead, through the CPU's model of bits
12 to 15. INT 21h is served here too (the date, a write to a handle, the
end); any other interrupt fails, as does an instruction that the 8086 lacks
on a CPU that must run only 8086 code.

usage: dos_cpu.py BINDIR [unittest arguments, such as CpuGuard.test_8086]
  BINDIR holds DAYOFMON.COM and DAYOFWEE.COM with the ELF files they are
  made from (DAYOFMON.ELF, DAYOFWEE.ELF), whose symbols nm reads.
Run by Debian's python3, which holds python3-unicorn and python3-capstone.
"""

import datetime
import os
import subprocess
import sys
import unittest

import capstone
import unicorn
from unicorn import x86_const as x86

BINDIR = ""
PROGRAMS = ("DAYOFMON", "DAYOFWEE")

# What bits 12 to 15 of FLAGS hold after a value is popped into it (and so
# what PUSHF then gives), by CPU: on the 8086, 8088, 80186 and 80188 they
# are always set; on the 80286 in real mode always clear; the 386 keeps
# IOPL and NT (bits 12 to 14) as written, and bit 15 is always clear.
# None leaves FLAGS to unicorn itself.
FLAGS_MODELS = {
    "8086": lambda value: value | 0xF000,
    "80286": lambda value: value & 0x0FFF,
    "80386": lambda value: value & 0x7FFF,
    "unicorn": None,
}

# The prefixes of the 8086: segment overrides, LOCK, REPNE and REP.
PREFIXES_8086 = frozenset((0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3))

# The first bytes that the 8086 does not run as the later CPUs do, with the
# CPU that brought them. On the 8086, 0Fh is POP CS, 60h to 6Fh repeat the
# conditional jumps 70h to 7Fh, C0h and C1h RET, C8h and C9h RETF.
LATER_OPCODES = {
    0x0F: "0Fh opcode (80286 and later)",
    0x60: "PUSHA (80186)",
    0x61: "POPA (80186)",
    0x62: "BOUND (80186)",
    0x63: "ARPL (80286)",
    0x64: "FS prefix (386)",
    0x65: "GS prefix (386)",
    0x66: "operand-size prefix (386)",
    0x67: "address-size prefix (386)",
    0x68: "PUSH immediate (80186)",
    0x69: "IMUL immediate (80186)",
    0x6A: "PUSH immediate (80186)",
    0x6B: "IMUL immediate (80186)",
    0x6C: "INS (80186)",
    0x6D: "INS (80186)",
    0x6E: "OUTS (80186)",
    0x6F: "OUTS (80186)",
    0xC0: "shift or rotate by an immediate count (80186)",
    0xC1: "shift or rotate by an immediate count (80186)",
    0xC8: "ENTER (80186)",
    0xC9: "LEAVE (80186)",
}


def not_8086(code):
    """Why the instruction of these bytes is none of the 8086's, or None."""
    for byte in code:
        if byte not in PREFIXES_8086:
            return LATER_OPCODES.get(byte)
    return None


class Fault(Exception):
    """The emulated run did what the test forbids."""


# The program segment prefix's segment: DOS loads a .COM at offset 100h of
# it, with CS, DS, ES and SS all on it.
SEGMENT = 0x1000
PSP = SEGMENT * 16
STEP_LIMIT = 200_000
DOS_WRITE, DOS_TERMINATE, DOS_GET_DATE = 0x40, 0x4C, 0x2A


class Machine:
    """A PC with DOS, a .COM loaded, and FLAGS as one CPU keeps it."""

    def __init__(self, program, cpu, tail=b"", date=datetime.date(2026, 12, 15)):
        self.model = FLAGS_MODELS[cpu]
        self.date = date
        self.reached = {}  # offset: FLAGS when first there
        self.calls = []  # the DOS function numbers, in order
        self.writes = []  # (handle, bytes)
        self.status = None
        self.uc = unicorn.Uc(unicorn.UC_ARCH_X86, unicorn.UC_MODE_16)
        self.disassembler = capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_16)
        self.uc.mem_map(0, 0x100000)
        with open(os.path.join(BINDIR, program + ".COM"), "rb") as image:
            self.uc.mem_write(PSP + 0x100, image.read())
        # The PSP: INT 20h at its start, where a RET from the program lands,
        # and the command tail at 80h, ended by a carriage return.
        self.uc.mem_write(PSP, b"\xcd\x20")
        self.uc.mem_write(PSP + 0x80, bytes((len(tail),)) + tail + b"\r")
        for register in (x86.UC_X86_REG_CS, x86.UC_X86_REG_DS, x86.UC_X86_REG_ES, x86.UC_X86_REG_SS):
            self.uc.reg_write(register, SEGMENT)
        # DOS leaves a zero word on the stack, the return address of PSP:0.
        self.uc.reg_write(x86.UC_X86_REG_SP, 0xFFFE)
        self.set_flags(0x0202)  # interrupts enabled

    def set_flags(self, value):
        if self.model:
            value = self.model(value)
        self.uc.reg_write(x86.UC_X86_REG_FLAGS, value)

    def register(self, name):
        return self.uc.reg_read(getattr(x86, "UC_X86_REG_" + name))

    def set(self, name, value):
        self.uc.reg_write(getattr(x86, "UC_X86_REG_" + name), value)

    def push(self, value):
        sp = (self.register("SP") - 2) & 0xFFFF
        self.set("SP", sp)
        self.uc.mem_write(self.register("SS") * 16 + sp, value.to_bytes(2, "little"))

    def pop(self):
        sp = self.register("SP")
        value = int.from_bytes(self.uc.mem_read(self.register("SS") * 16 + sp, 2), "little")
        self.set("SP", (sp + 2) & 0xFFFF)
        return value

    def run(self, start, only_8086):
        """Runs from offset start until the program ends through DOS.

        only_8086: fail on the first instruction that the 8086 lacks."""
        self.set("IP", start)
        for _ in range(STEP_LIMIT):
            ip = self.register("IP")
            self.reached.setdefault(ip, self.register("FLAGS"))
            linear = self.register("CS") * 16 + ip
            insn = next(self.disassembler.disasm(bytes(self.uc.mem_read(linear, 16)), ip), None)
            if insn is None:
                raise Fault(f"{ip:04x}: no instruction decodes")
            code = bytes(insn.bytes)
            where = f"{ip:04x} {insn.mnemonic} {insn.op_str}".rstrip()
            reason = not_8086(code)
            if only_8086 and reason:
                raise Fault(f"{where}: not an 8086 instruction: {reason}")
            if code == b"\xcd\x21":
                self.set("IP", ip + 2)
                self.dos(where)
                if self.status is not None:
                    return
            elif insn.mnemonic in ("int", "int1", "int3", "into"):
                raise Fault(f"{where}: an interrupt that is not DOS's INT 21h")
            elif code == b"\x9c" and self.model:
                self.set("IP", ip + 1)
                self.push(self.model(self.register("FLAGS")))
            elif code == b"\x9d" and self.model:
                self.set("IP", ip + 1)
                self.set_flags(self.pop())
            else:
                try:
                    self.uc.emu_start(linear, 0x100000, count=1)
                except unicorn.UcError as error:
                    raise Fault(f"{where}: {error}") from None
        raise Fault(f"still running after {STEP_LIMIT} instructions")

    def dos(self, where):
        ah = self.register("AX") >> 8
        self.calls.append(ah)
        if ah == DOS_WRITE:
            count = self.register("CX")
            address = self.register("DS") * 16 + self.register("DX")
            self.writes.append((self.register("BX"), bytes(self.uc.mem_read(address, count))))
            self.set("AX", count)
            self.set_flags(self.register("FLAGS") & ~1)  # CF clear: written
        elif ah == DOS_TERMINATE:
            self.status = self.register("AX") & 0xFF
        elif ah == DOS_GET_DATE:
            self.set("CX", self.date.year)
            self.set("DX", self.date.month << 8 | self.date.day)
            self.set("AX", ah << 8 | self.date.isoweekday() % 7)
        else:
            raise Fault(f"{where}: DOS function {ah:02X}h, which the programs never call")


def symbols(program):
    """The addresses of the ELF file's symbols, by name (nm)."""
    listing = subprocess.run(["nm", "--defined-only", os.path.join(BINDIR, program + ".ELF")],
                             check=True, capture_output=True, text=True).stdout
    return {name: int(address, 16) for address, _, name in (line.split() for line in listing.splitlines())}


class CpuGuard(unittest.TestCase):
    def refused(self, cpu):
        """On cpu, both programs run 8086 code alone, write one line to the
        console that says they need a 386 or later, and end with 0."""
        for program in PROGRAMS:
            with self.subTest(program=program, cpu=cpu):
                machine = Machine(program, cpu, tail=b" 15")
                machine.run(symbols(program)["_start"], only_8086=True)
                self.assertEqual(machine.calls, [DOS_WRITE, DOS_TERMINATE])
                self.assertEqual(machine.status, 0)
                [(handle, line)] = machine.writes
                self.assertEqual(handle, 2, "standard error, which COMMAND.COM cannot redirect")
                self.assertRegex(line, rb"\A[ -~]*needs a 386 or later[ -~]*\r\n\Z")

    def test_8086(self):
        self.refused("8086")

    def test_80286(self):
        self.refused("80286")

    def test_80386(self):
        # On the 386 the program goes on, with FLAGS as it came: it reaches
        # its own code, reads the date once and ends with 1 on the day its
        # argument names, silent.
        date = datetime.date(2026, 12, 15)
        for program, argument in (("DAYOFMON", date.day), ("DAYOFWEE", date.isoweekday() % 7)):
            with self.subTest(program=program):
                machine = Machine(program, "80386", tail=b" %d" % argument, date=date)
                at = symbols(program)
                machine.run(at["_start"], only_8086=False)
                self.assertIn(at["start_386"], machine.reached)
                self.assertIn(at["dos_main"], machine.reached)
                # TF, IF, DF, IOPL, NT and bit 15, which no arithmetic sets
                entry, own = (machine.reached[at[name]] & 0xF700 for name in ("_start", "start_386"))
                self.assertEqual(own, entry, "FLAGS as it came")
                self.assertEqual(machine.calls, [DOS_GET_DATE, DOS_TERMINATE])
                self.assertEqual(machine.status, 1)
                self.assertEqual(machine.writes, [])

    def test_fails_past_the_guard(self):
        # Started where the guard lets a 386 go on, an 8086 meets GCC's code.
        for program in PROGRAMS:
            with self.subTest(program=program):
                machine = Machine(program, "8086")
                with self.assertRaisesRegex(Fault, r"not an 8086 instruction: operand-size prefix \(386\)"):
                    machine.run(symbols(program)["start_386"], only_8086=True)

    def test_fails_with_a_later_cpu_model(self):
        # With FLAGS as the 386 keeps it, or as unicorn does, the guard lets
        # the program on, and the check of 8086 code fails: the FLAGS model
        # is what makes the 8086 and the 80286.
        for program in PROGRAMS:
            for cpu in ("80386", "unicorn"):
                with self.subTest(program=program, cpu=cpu):
                    machine = Machine(program, cpu)
                    with self.assertRaisesRegex(Fault, r"not an 8086 instruction: .*\(386\)"):
                        machine.run(symbols(program)["_start"], only_8086=True)

    def test_not_8086(self):
        # Every kind of instruction that the 8086 lacks, with a legal
        # neighbour of each: None is an 8086 instruction.
        rows = (
            ("66 90", "operand-size prefix (386)"),
            ("67 8a 02", "address-size prefix (386)"),
            ("2e 66 8b 07", "operand-size prefix (386)"),
            ("f3 66 ab", "operand-size prefix (386)"),
            ("0f b7 e4", "0Fh opcode (80286 and later)"),
            ("0f 84 00 00", "0Fh opcode (80286 and later)"),
            ("0f 01 e0", "0Fh opcode (80286 and later)"),
            ("64 8b 07", "FS prefix (386)"),
            ("65 8b 07", "GS prefix (386)"),
            ("68 34 12", "PUSH immediate (80186)"),
            ("6a 01", "PUSH immediate (80186)"),
            ("69 c0 34 12", "IMUL immediate (80186)"),
            ("6b c0 05", "IMUL immediate (80186)"),
            ("60", "PUSHA (80186)"),
            ("61", "POPA (80186)"),
            ("62 07", "BOUND (80186)"),
            ("63 c0", "ARPL (80286)"),
            ("6c", "INS (80186)"),
            ("6d", "INS (80186)"),
            ("6e", "OUTS (80186)"),
            ("6f", "OUTS (80186)"),
            ("f3 6c", "INS (80186)"),
            ("c0 e0 02", "shift or rotate by an immediate count (80186)"),
            ("c1 e8 04", "shift or rotate by an immediate count (80186)"),
            ("c8 04 00 00", "ENTER (80186)"),
            ("c9", "LEAVE (80186)"),
            ("d0 e0", None),  # shift by 1
            ("d1 e8", None),
            ("d2 e0", None),  # shift by CL
            ("d3 e8", None),
            ("9c", None),
            ("9d", None),
            ("50", None),
            ("0e", None),  # PUSH CS
            ("1f", None),
            ("8b 07", None),
            ("2e 8b 07", None),
            ("f3 aa", None),
            ("f0 87 07", None),
            ("74 10", None),
            ("70 10", None),
            ("7f 10", None),
            ("ca 02 00", None),  # RETF imm16
            ("cb", None),
            ("c2 02 00", None),
            ("cd 21", None),
            ("b8 00 4c", None),
            ("a9 00 f0", None),
        )
        for code, reason in rows:
            with self.subTest(code=code):
                self.assertEqual(not_8086(bytes.fromhex(code)), reason)


if __name__ == "__main__":
    BINDIR = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:])
