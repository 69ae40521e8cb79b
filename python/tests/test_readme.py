"""The README's Python example, run as written in a fresh process and a
scratch directory, prints what the README shows after it."""
import os
import pathlib

from conftest import run_python


def block(readme, marker):
    """The lines of the fenced block after the comment '<!-- readme-example: MARKER'."""
    lines = readme.splitlines()
    start = next(i for i, line in enumerate(lines)
                 if line.startswith("<!-- readme-example: " + marker))
    opening = next(i for i in range(start + 1, len(lines)) if lines[i].startswith("```"))
    closing = next(i for i in range(opening + 1, len(lines)) if lines[i].startswith("```"))
    return "".join(line + "\n" for line in lines[opening + 1:closing])


def test_the_readme_example_prints_what_the_readme_shows(tmp_path):
    readme = pathlib.Path(os.environ["TALVO_README"]).read_text()
    script = block(readme, "Python script")
    assert "import talvo" in script
    assert run_python(script, tmp_path) == block(readme, "Python output")
