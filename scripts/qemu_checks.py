"""The tally of a QEMU test's checks, shared by the scripts that judge a
guest's output: each check printed as PASS or FAIL as it is judged, and one
verdict line at the end."""


class Checks:
    def __init__(self, test_name):
        self.test_name = test_name
        self.results = []

    def check(self, ok, what, detail=""):
        """Records `ok` and prints "PASS what: detail" or "FAIL ..."."""
        self.results.append(bool(ok))
        print(("PASS " if ok else "FAIL ") + what + (": " + detail if detail else ""))

    def verdict(self):
        """Prints the verdict line; the exit status, 0 only when every check held."""
        failed = self.results.count(False)
        if failed:
            print(f"{self.test_name}: {failed} of {len(self.results)} checks FAILED")
            return 1
        print(f"{self.test_name}: all {len(self.results)} checks hold")
        return 0
