// The Quick Ask bar's pure logic (shell/quick-ask-logic.js) under node --test.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { MAX_CHARS, clampText, heightFor, keyAction } from '../../../shell/quick-ask-logic.js';

describe('keyAction', () => {
  // No composing flag: an absent one counts as false.
  const enter = { key: 'Enter', shiftKey: false, text: 'hello', keyCode: 13 };
  const cases = [
    { what: 'Enter with text', press: enter, action: 'submit' },
    { what: 'Enter with text in blanks around it', press: { ...enter, text: '  hi \n' }, action: 'submit' },
    { what: 'Enter with an empty field', press: { ...enter, text: '' }, action: 'none' },
    { what: 'Enter with blanks and line breaks only', press: { ...enter, text: ' \t\n \u00a0\u3000' }, action: 'none' },
    { what: 'Shift+Enter', press: { ...enter, shiftKey: true }, action: 'newline' },
    { what: 'Shift+Enter in an empty field', press: { ...enter, shiftKey: true, text: '' }, action: 'newline' },
    // An Enter that confirms an input-method candidate must not send, nor break the line.
    { what: 'Enter with composing false', press: { ...enter, isComposing: false }, action: 'submit' },
    { what: 'Enter while composing', press: { ...enter, isComposing: true }, action: 'none' },
    { what: 'Shift+Enter while composing', press: { ...enter, shiftKey: true, isComposing: true }, action: 'none' },
    { what: 'Enter with key code 229', press: { ...enter, keyCode: 229 }, action: 'none' },
    { what: 'Escape while composing', press: { key: 'Escape', shiftKey: false, text: 'x', isComposing: true, keyCode: 27 }, action: 'none' },
    { what: 'Escape with key code 229', press: { key: 'Escape', shiftKey: false, text: 'x', keyCode: 229 }, action: 'none' },
    { what: 'Escape', press: { key: 'Escape', shiftKey: false, text: 'unsent', keyCode: 27 }, action: 'hide' },
    { what: 'Shift+Escape in an empty field', press: { key: 'Escape', shiftKey: true, text: '', keyCode: 27 }, action: 'hide' },
    { what: 'a letter', press: { key: 'a', shiftKey: false, text: 'a', keyCode: 65 }, action: 'none' },
    { what: 'Tab', press: { key: 'Tab', shiftKey: false, text: 'a', keyCode: 9 }, action: 'none' },
  ];
  for (const { what, press, action } of cases) {
    test(`${what}: ${action}`, () => assert.equal(keyAction(press), action));
  }
});

describe('clampText', () => {
  test('the limit is 4000', () => assert.equal(MAX_CHARS, 4000));

  const cases = [
    { what: 'empty', text: '', kept: '' },
    { what: 'exactly 4000 units', text: 'a'.repeat(4000), kept: 'a'.repeat(4000) },
    { what: '4001 units', text: 'a'.repeat(4001), kept: 'a'.repeat(4000) },
    { what: 'far over', text: 'b'.repeat(10000), kept: 'b'.repeat(4000) },
    // Counted in UTF-16 units: 2000 emoji are 4000 units.
    { what: '2000 emoji', text: '😀'.repeat(2000), kept: '😀'.repeat(2000) },
    { what: '2001 emoji', text: '😀'.repeat(2001), kept: '😀'.repeat(2000) },
    { what: 'a pair ending at the cut', text: `${'a'.repeat(3998)}😀tail`, kept: `${'a'.repeat(3998)}😀` },
    // Half a pair can't be sent (the shell's JSON reader refuses it): the cut moves before the pair.
    { what: 'a pair across the cut', text: `${'a'.repeat(3999)}😀`, kept: 'a'.repeat(3999) },
    { what: 'a pair across the cut, more after', text: `${'a'.repeat(3999)}😀${'z'.repeat(50)}`, kept: 'a'.repeat(3999) },
    { what: 'multi-byte letters', text: 'ж'.repeat(4001), kept: 'ж'.repeat(4000) },
    { what: 'a line break kept', text: `${'a'.repeat(3999)}\n`, kept: `${'a'.repeat(3999)}\n` },
  ];
  for (const { what, text, kept } of cases) {
    test(what, () => {
      const clamped = clampText(text);
      assert.equal(clamped.length, kept.length);
      assert.equal(clamped, kept);
      assert.ok(clamped.isWellFormed(), 'no half surrogate pair');
    });
  }
});

describe('heightFor', () => {
  const heights = [
    [0, 64],
    [1, 64],
    [2, 88],
    [3, 112],
    [4, 136],
    [5, 136],
    [6, 136],
  ];
  for (const [lines, height] of heights) {
    test(`${lines} lines: ${height} px`, () => assert.equal(heightFor(lines), height));
  }
});
