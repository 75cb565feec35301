"""The sample data tree that keztool writes, for the scripts that make fuzz
seeds with the engine's own writers."""
import contextlib
import os
import subprocess
import tempfile


@contextlib.contextmanager
def sample_data(keztool):
    """Yields (tree, cat): a temporary folder holding what keztool
    sample-data writes, and a function that reads a data path from it through
    keztool fs cat, as the game finds it. keztool's path is taken from where
    the script is started, as keztool runs inside the tree."""
    keztool = os.path.abspath(keztool)
    with tempfile.TemporaryDirectory() as tree:
        subprocess.run([keztool, "sample-data", tree], check=True, stdout=subprocess.DEVNULL)

        def cat(path):
            return subprocess.run([keztool, "fs", "cat", path], cwd=tree, check=True,
                                  stdout=subprocess.PIPE).stdout

        yield tree, cat
