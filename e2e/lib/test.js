// node:test's describe and test, with what lib/platform.js lists as Linux only skipped on Windows
// (reported as skipped, with the reason). Test files take these in place of node:test's own.
import * as nodeTest from 'node:test';
import { skipReason } from './platform.js';

function marked(define) {
  return (name, ...rest) => {
    const reason = typeof name === 'string' ? skipReason(name) : undefined;
    if (reason === undefined) return define(name, ...rest);
    const options = rest.find((arg) => typeof arg === 'object' && arg !== null) ?? {};
    const fn = rest.find((arg) => typeof arg === 'function') ?? (() => {});
    return define(name, { ...options, skip: reason }, fn);
  };
}

export const describe = marked(nodeTest.describe);
export const test = marked(nodeTest.test);
export const { after, afterEach, before, beforeEach } = nodeTest;
