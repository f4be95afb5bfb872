# The .msi's codes and summary dates, which neither wixl nor msibuild
# derives from the sources: wixl dates the summary by the clock and gives
# it a random package code. Run by Debian's python3, whose python3-gi and
# gir1.2-libmsi-1.0 reach msitools' own library.
#   codes.py uuid NAME          the code named NAME: a name-based UUID
#                               (RFC 4122 version 5) in daytest's namespace
#   codes.py summary MSI EPOCH  the summary's creation and save dates set to
#                               EPOCH (seconds since 1970), then its package
#                               code named by the package's SHA-256 with
#                               that code nil, so that every other package
#                               has another code and the same one the same
import hashlib
import sys
import uuid

NAMESPACE = uuid.UUID("3A0CD2BA-4E82-4544-A022-E461FA94082F")


def code(name):
    return "{%s}" % str(uuid.uuid5(NAMESPACE, name)).upper()


def summary(msi, epoch):
    import gi

    gi.require_version("Libmsi", "1.0")
    from gi.repository import Libmsi

    def write(**strings):
        database = Libmsi.Database.new(msi, Libmsi.DbFlags.TRANSACT, None)
        info = Libmsi.SummaryInfo.new(database, 0xFFFFFFFF)
        # A FILETIME counts 100 ns steps from 1601, 134774 days before 1970.
        filetime = (epoch + 134774 * 86400) * 10000000
        info.set_filetime(Libmsi.Property.CREATED_TM, filetime)
        info.set_filetime(Libmsi.Property.LASTSAVED_TM, filetime)
        for name, value in strings.items():
            info.set_string(getattr(Libmsi.Property, name), value)
        info.persist()
        database.commit()

    write(UUID="{%s}" % uuid.UUID(int=0))
    with open(msi, "rb") as package:
        digest = hashlib.sha256(package.read()).hexdigest()
    write(UUID=code("package " + digest))


if sys.argv[1:2] == ["uuid"] and len(sys.argv) == 3:
    print(code(sys.argv[2]))
elif sys.argv[1:2] == ["summary"] and len(sys.argv) == 4:
    summary(sys.argv[2], int(sys.argv[3]))
else:
    sys.exit("usage: codes.py uuid NAME | codes.py summary MSI EPOCH")
