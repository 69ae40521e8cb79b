"""The README's Python examples, each run as written in a fresh process and a
scratch directory, print what the README shows after them."""
import os
import pathlib

import pytest

from conftest import run_python


def block(readme, marker):
    """The lines of the fenced block after the comment '<!-- readme-example: MARKER'."""
    lines = readme.splitlines()
    start = next(i for i, line in enumerate(lines)
                 if line.startswith("<!-- readme-example: " + marker))
    opening = next(i for i in range(start + 1, len(lines)) if lines[i].startswith("```"))
    closing = next(i for i in range(opening + 1, len(lines)) if lines[i].startswith("```"))
    return "".join(line + "\n" for line in lines[opening + 1:closing])


@pytest.mark.parametrize("name", ["Python", "Python layers"])
def test_a_readme_example_prints_what_the_readme_shows(tmp_path, name):
    readme = pathlib.Path(os.environ["TALVO_README"]).read_text()
    script = block(readme, name + " script")
    assert "import talvo" in script
    assert run_python(script, tmp_path) == block(readme, name + " output")
